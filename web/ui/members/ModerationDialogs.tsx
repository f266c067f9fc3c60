// The member menu's moderation dialogs: remove, time out, ban, and move to another voice channel. A dialog
// stays open on failure and closes by itself when its member leaves the list, unless its request runs.
import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { useI18n } from '../../core/i18n';
import { useMemberCardsStore, type ModerationRequest } from '../../core/members/memberCards';
import { memberName } from '../../core/servers/memberGroups';
import type { Channel, Member } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useVoiceStore } from '../../voice/voiceStore';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { useSubmission } from '../../widgets/useSubmission';
import { applyTimeout, banMember, kickMember, moveMember } from './memberActions';
import { findMember, voiceChannelOf } from './memberRights';
import { DEFAULT_TIMEOUT_PRESET, localDateTimeValue, TIMEOUT_PRESETS, timeoutRequest } from './timeout';
import './members.css';
import { Field } from '../../widgets/Field';

const NO_CHANNELS: Channel[] = [];

export default function ModerationDialog({ request }: { request: ModerationRequest }) {
  const found = useServerStore((state) => findMember(state, request.serverId, request.userId));
  // The last known record keeps naming the member while a running request finishes.
  const last = useRef<Member | null>(found);
  if (found) last.current = found;
  const member = last.current;
  if (!member) return null;
  const close = () => useMemberCardsStore.getState().closeDialog();
  const props = { serverId: request.serverId, member, present: found !== null, onClose: close };
  switch (request.kind) {
    case 'kick':
      return <KickDialog {...props} />;
    case 'timeout':
      return <TimeoutDialog {...props} />;
    case 'ban':
      return <BanDialog {...props} />;
    case 'move':
      return <MoveDialog {...props} />;
  }
}

interface DialogProps {
  serverId: string;
  member: Member;
  /** Whether the member is still in the server's list. */
  present: boolean;
  onClose: () => void;
}

interface FormProps {
  present: boolean;
  onClose: () => void;
  title: string;
  body: string;
  name: string;
  submitLabel: string;
  busyLabel: string;
  danger?: boolean;
  /** A message shown above the buttons (an invalid input). */
  problem?: string | null;
  /** Checks the input and returns the request to run, or null when nothing may be sent. */
  prepare: () => (() => Promise<void>) | null;
  children?: ReactNode;
}

function ModerationForm({ present, onClose, title, body, name, submitLabel, busyLabel, danger, problem, prepare, children }: FormProps) {
  const { t } = useI18n();
  const titleId = useId();
  const bodyId = useId();
  const { running, submit } = useSubmission(onClose);

  useEffect(() => {
    if (!present && !running) onClose();
  }, [present, running, onClose]);

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (running) return;
    const action = prepare();
    if (action) submit(action);
  };

  return (
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!running} className="moderation-dialog">
      <form onSubmit={onSubmit}>
        <DialogHead kicker={t('moderation.dialog.kicker')} title={title} titleId={titleId} lead={body} leadId={bodyId} />
        <div className="dialog-body">
          <p className="card">{t('moderation.dialog.memberLabel', { name })}</p>
          {children}
          {problem ? (
            <p className="moderation-error" role="alert">
              {problem}
            </p>
          ) : null}
        </div>
        <div className="dialog-foot">
          <button type="button" className="btn btn-secondary" onClick={onClose} disabled={running}>
            {t('common.cancel')}
          </button>
          <button type="submit" className={danger ? 'btn btn-danger' : 'btn btn-primary'} disabled={running}>
            {running ? busyLabel : submitLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

/** A labelled field of a dialog; `children` draws the control with the id the label points at. */
/** An optional reason, at most 512 characters (sent trimmed). */
function ReasonField({
  label,
  placeholder,
  value,
  onChange,
  autoFocus,
}: {
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  autoFocus?: boolean;
}) {
  return (
    <Field label={label}>
      {(id) => (
        <input
          id={id}
          className="input"
          value={value}
          maxLength={512}
          data-autofocus={autoFocus || undefined}
          placeholder={placeholder}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </Field>
  );
}

function KickDialog({ serverId, member, present, onClose }: DialogProps) {
  const { t } = useI18n();
  return (
    <ModerationForm
      present={present}
      onClose={onClose}
      title={t('moderation.dialog.kickTitle')}
      body={t('moderation.dialog.kickBody')}
      name={memberName(member)}
      submitLabel={t('moderation.menu.kick')}
      busyLabel={t('moderation.dialog.kickBusy')}
      danger
      prepare={() => () => kickMember(serverId, member)}
    />
  );
}

function TimeoutDialog({ serverId, member, present, onClose }: DialogProps) {
  const { t } = useI18n();
  const [preset, setPreset] = useState(DEFAULT_TIMEOUT_PRESET);
  const [customEnd, setCustomEnd] = useState(() => localDateTimeValue(Date.now() + 3_600_000));
  const [reason, setReason] = useState('');
  const [invalid, setInvalid] = useState(false);
  return (
    <ModerationForm
      present={present}
      onClose={onClose}
      title={t('moderation.dialog.timeoutTitle')}
      body={t('moderation.dialog.timeoutBody')}
      name={memberName(member)}
      submitLabel={t('moderation.menu.timeoutApply')}
      busyLabel={t('moderation.dialog.timeoutBusy')}
      problem={invalid ? t('moderation.dialog.timeoutInvalid') : null}
      prepare={() => {
        const input = timeoutRequest(preset, customEnd, reason);
        setInvalid(input === null);
        return input ? () => applyTimeout(serverId, member, input) : null;
      }}
    >
      <Field label={t('moderation.dialog.timeoutDuration')}>
        {(id) => (
          <select id={id} className="input" value={preset} data-autofocus onChange={(event) => setPreset(event.target.value)}>
            {TIMEOUT_PRESETS.map((entry) => (
              <option key={entry.value} value={entry.value}>
                {t(entry.labelKey)}
              </option>
            ))}
          </select>
        )}
      </Field>
      {preset === 'custom' ? (
        <Field label={t('moderation.dialog.timeoutCustomEnd')}>
          {(id) => (
            <input
              id={id}
              className="input"
              type="datetime-local"
              value={customEnd}
              onChange={(event) => setCustomEnd(event.target.value)}
            />
          )}
        </Field>
      ) : null}
      <ReasonField
        label={t('moderation.dialog.reason')}
        placeholder={t('moderation.dialog.timeoutReasonPlaceholder')}
        value={reason}
        onChange={setReason}
      />
    </ModerationForm>
  );
}

function BanDialog({ serverId, member, present, onClose }: DialogProps) {
  const { t } = useI18n();
  const [reason, setReason] = useState('');
  return (
    <ModerationForm
      present={present}
      onClose={onClose}
      title={t('moderation.dialog.banTitle')}
      body={t('moderation.dialog.banBody')}
      name={memberName(member)}
      submitLabel={t('moderation.menu.ban')}
      busyLabel={t('moderation.dialog.banBusy')}
      danger
      prepare={() => () => banMember(serverId, member, reason)}
    >
      <ReasonField
        label={t('moderation.dialog.banReason')}
        placeholder={t('moderation.dialog.banReasonPlaceholder')}
        value={reason}
        onChange={setReason}
        autoFocus
      />
    </ModerationForm>
  );
}

function MoveDialog({ serverId, member, present, onClose }: DialogProps) {
  const { t } = useI18n();
  const channels = useServerStore((state) => state.channels[serverId] ?? NO_CHANNELS);
  const rooms = useVoiceStore((state) => state.channelParticipants);
  const current = voiceChannelOf(channels, rooms, member.userId);
  const targets = channels.filter((channel) => channel.type === 'voice' && channel.id !== current?.id);
  const [chosen, setChosen] = useState(targets[0]?.id ?? '');
  return (
    <ModerationForm
      present={present}
      onClose={onClose}
      title={t('channelSidebar.preview.voiceDrop')}
      body={t('moderation.dialog.moveBody', { channel: current?.name ?? '' })}
      name={memberName(member)}
      submitLabel={t('moderation.dialog.move')}
      busyLabel={t('moderation.dialog.moveBusy')}
      prepare={() => (chosen ? () => moveMember(serverId, member, chosen) : null)}
    >
      <Field label={t('moderation.dialog.moveTarget')}>
        {(id) => (
          <select id={id} className="input" value={chosen} data-autofocus onChange={(event) => setChosen(event.target.value)}>
            {targets.map((channel) => (
              <option key={channel.id} value={channel.id}>
                {channel.name}
              </option>
            ))}
          </select>
        )}
      </Field>
    </ModerationForm>
  );
}
