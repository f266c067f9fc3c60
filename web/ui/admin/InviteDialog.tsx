import { useEffect, useId, useState } from 'react';
import { describeError, type InviteRecord } from '../../core/api';
import { useI18n } from '../../core/i18n';
import { inviteLink } from '../../core/workspace/inviteCodes';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { CopyButton, createInvite, formatListTime, Switch, useHolds, useServer } from './adminParts';
import './admin.css';
import { warnFailure } from '../../core/diagnostics';
import { Field } from '../../widgets/Field';

/** The invite dialog of the server menu: makes a fresh invite on opening and on each switch of the mode. */
export default function InviteDialog({ serverId, onClose }: { serverId: string; onClose: () => void }) {
  const { t, locale } = useI18n();
  const titleId = useId();
  const server = useServer(serverId);
  const holds = useHolds(serverId);
  const canCreate = holds('CreateInvites');
  const canManage = holds('ManageInvites');
  const [permanent, setPermanent] = useState(false);
  const [invite, setInvite] = useState<InviteRecord | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  // Counts the tries, so "Retry" makes a new invite after a failure.
  const [tries, setTries] = useState(0);

  useEffect(() => {
    if (!canCreate) return;
    let live = true;
    setPreparing(true);
    setProblem(null);
    setInvite(null);
    createInvite(serverId, permanent && canManage)
      .then(
        (created) => {
          if (live) setInvite(created);
        },
        (failure: unknown) => {
          warnFailure('[admin] invite could not be prepared', failure);
          if (live) setProblem(describeError(failure, 'invite.error.prepareFailed'));
        },
      )
      .finally(() => {
        if (live) setPreparing(false);
      });
    return () => {
      live = false;
    };
    // A new invite is made only for another server, right or mode, not when the language changes.
  }, [serverId, canCreate, canManage, permanent, tries]);

  const shownProblem = canCreate ? problem : t('inviteModal.noPermission');
  // After a failure nothing is being prepared any more: the placeholders give way to a dash.
  const failed = !invite && !preparing && problem !== null;
  const link = invite ? inviteLink(invite.code, locale) : null;
  const body = canCreate && canManage ? 'inviteModal.manageBody' : canCreate ? 'inviteModal.createOnlyBody' : 'inviteModal.noPermission';
  return (
    <Dialog labelledBy={titleId} onClose={onClose} className="admin-dialog invite-dialog">
      <DialogHead kicker={t('inviteModal.kicker')} title={server?.name ?? ''} titleId={titleId} lead={t(body)} />
      <div className="dialog-body">
        <div className="card invite-code-card">
          <span className="field-label">{t('inviteModal.codeLabel')}</span>
          <strong className="invite-code" data-invite-code={invite?.code ?? ''}>
            {invite ? invite.code : failed ? '—' : t('inviteModal.preparingCode')}
          </strong>
          <p className="muted">
            {invite
              ? invite.expiresAt
                ? t('inviteModal.expiryAt', { value: formatListTime(invite.expiresAt) })
                : t('inviteModal.expiryUnlimited')
              : failed
                ? null
                : t('inviteModal.preparingBody')}
          </p>
          {invite ? (
            <div className="admin-chips">
              <span className="pill admin-chip">{t(invite.expiresAt ? 'inviteModal.chip24h' : 'inviteModal.chipUnlimited')}</span>
              <span className="pill admin-chip">
                {invite.maxUses ? t('inviteModal.maxUses', { count: invite.maxUses }) : t('inviteModal.unlimitedUses')}
              </span>
            </div>
          ) : null}
        </div>
        {canCreate && canManage ? (
          <Switch
            title={t('inviteModal.toggleTitle')}
            body={t('inviteModal.toggleBody')}
            checked={permanent}
            disabled={preparing}
            onChange={setPermanent}
          />
        ) : null}
        <Field label={t('inviteModal.linkLabel')}>
          <code className="invite-link">{link ?? (failed ? '—' : t('inviteModal.preparingLink'))}</code>
        </Field>
        {shownProblem ? (
          <p className="field-error" role="alert">
            {shownProblem}
          </p>
        ) : null}
      </div>
      <div className="dialog-foot">
        {failed ? (
          <button type="button" className="btn btn-secondary" onClick={() => setTries((count) => count + 1)}>
            {t('common.retry')}
          </button>
        ) : null}
        <CopyButton text={invite?.code ?? null} label={t('serverSettings.invites.copyCode')} />
        <CopyButton text={link} label={t('serverSettings.invites.copyLink')} />
        <button type="button" className="btn btn-primary" onClick={onClose} disabled={preparing}>
          {t('inviteModal.closeWindow')}
        </button>
      </div>
    </Dialog>
  );
}
