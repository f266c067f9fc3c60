// The head of the conversation view: kind, title, subtitle and chips, the summary and safety notes, the
// member and voice pills, and the actions (call, join or leave the call, add people, rename, block).
import { useState, type ReactElement } from 'react';
import type { ConversationSummary } from '../../core/conversations/records';
import { formatTime, useI18n } from '../../core/i18n';
import { revealHiddenCharacters } from '../../core/otherText';
import { useSocialStore } from '../../core/social/socialStore';
import { error as showError, success as showSuccess } from '../../core/toast/toastStore';
import { describeVoiceFailure, voiceEngine } from '../../core/calls/voiceEngine';
import { useVoiceStore } from '../../voice/voiceStore';
import { ConfirmDialog } from '../../widgets/ConfirmDialog';
import { blockUser, unblockUser } from '../workspace/navigation';
import { groupOwnerId, MESSAGE_TIME, type Contact } from './socialLooks';

const NOBODY: never[] = [];

export interface ConversationHeaderProps {
  summary: ConversationSummary | null;
  title: string;
  userId: string | null;
  /** The person of a direct conversation or a draft contact. */
  person: Contact | null;
  /** Friends that could still join this conversation; the add-people button needs one. */
  addable: readonly Contact[];
  onAddPeople: () => void;
  onRename: () => void;
}

function CallButtons({ summary }: { summary: ConversationSummary }) {
  const { t } = useI18n();
  const connecting = useVoiceStore((state) => state.connecting);
  const inThisCall = useVoiceStore((state) => state.activeScope === 'conversation' && state.activeConversationId === summary.id);
  const voice = voiceEngine();
  const group = summary.type === 'group';
  const callLabel = t(group ? 'social.actions.startGroupCall' : 'social.actions.call');
  const roomLabel = t(inThisCall ? 'social.actions.leave' : 'social.actions.join');
  const ring = async () => {
    try {
      if (!inThisCall) await voice.joinConversationVoice(summary.id);
      await voice.pingConversationVoice(summary.id);
      await voice.refreshConversationVoiceParticipants(summary.id);
      showSuccess(t(group ? 'social.conversationCenter.groupCallSent' : 'social.conversationCenter.directCallSent'));
    } catch (error) {
      showError(describeVoiceFailure(error, 'social.callNotificationFailed'));
    }
  };
  const room = () =>
    (inThisCall ? voice.leaveConversationVoice() : voice.joinConversationVoice(summary.id)).catch((error: unknown) =>
      showError(describeVoiceFailure(error, inThisCall ? 'social.conversationCenter.voiceLeaveFailed' : 'social.voiceJoinFailed')),
    );
  return (
    <>
      <button
        type="button"
        className="btn btn-primary is-compact conversation-call"
        title={t(group ? 'social.conversationCenter.groupCallTitle' : 'social.conversationCenter.callTitle')}
        disabled={connecting}
        onClick={() => void ring()}
      >
        {connecting ? t('connection.connecting') : callLabel}
      </button>
      <button
        type="button"
        className="btn btn-secondary is-compact conversation-voice"
        title={t(inThisCall ? 'social.conversationCenter.leaveVoiceTitle' : 'social.conversationCenter.joinVoiceTitle')}
        disabled={!inThisCall && connecting}
        onClick={() => void room()}
      >
        {roomLabel}
      </button>
    </>
  );
}

function BlockButton({ person }: { person: Contact }) {
  const { t } = useI18n();
  const blocked = useSocialStore((state) => state.blockedUsers.some((entry) => entry.userId === person.userId));
  const [confirming, setConfirming] = useState(false);
  const [unblocking, setUnblocking] = useState(false);
  if (blocked) {
    return (
      <button
        type="button"
        className="btn btn-secondary is-compact conversation-unblock"
        title={t('social.conversationCenter.unblockTitle')}
        disabled={unblocking}
        onClick={() => {
          setUnblocking(true);
          void unblockUser(person).finally(() => setUnblocking(false));
        }}
      >
        {t(unblocking ? 'social.actions.unblocking' : 'social.actions.unblock')}
      </button>
    );
  }
  return (
    <>
      <button
        type="button"
        className="btn btn-danger is-compact conversation-block"
        title={t('social.conversationCenter.blockTitle')}
        onClick={() => setConfirming(true)}
      >
        {t('social.actions.block')}
      </button>
      {confirming ? (
        <ConfirmDialog
          kicker={t('social.conversationPanel.selectedKicker')}
          title={t('social.conversationCenter.blockTitle')}
          body={t('social.conversationCenter.blockConfirm', { name: person.displayName || person.username })}
          confirmLabel={t('social.actions.block')}
          busyLabel={t('social.actions.blocking')}
          danger
          onConfirm={async () => {
            if (!(await blockUser(person))) throw new Error('not blocked');
            // The block swaps this button for "Unblock": the dialog is done either way.
            setConfirming(false);
          }}
          onClose={() => setConfirming(false)}
        />
      ) : null}
    </>
  );
}

export function ConversationHeader({ summary, title, userId, person, addable, onAddPeople, onRename }: ConversationHeaderProps) {
  const { t, locale } = useI18n();
  const voice = useVoiceStore((state) => (summary ? (state.conversationParticipants[summary.id] ?? NOBODY) : NOBODY));
  const group = summary?.type === 'group';
  const owner = summary ? groupOwnerId(summary) : null;
  const ownsGroup = group && owner !== null && owner === userId;

  let subtitle: string;
  if (summary && group) subtitle = t('social.conversationCenter.groupSubtitle', { count: summary.members.length });
  else if (summary && person) subtitle = t('social.conversationCenter.directSubtitle', { username: person.username });
  else if (!summary && person) subtitle = t('social.conversationCenter.newSubtitle', { username: person.username });
  else subtitle = t('social.conversationCenter.defaultSubtitle');
  const summaryKey = !summary ? 'new' : group ? 'group' : 'direct';
  const lastAt = summary?.lastMessageAt ?? null;

  const actions: ReactElement[] = [];
  if (summary) {
    actions.push(<CallButtons key="call" summary={summary} />);
    if ((summary.type === 'direct' || ownsGroup) && addable.length > 0) {
      actions.push(
        <button
          key="add"
          type="button"
          className="btn btn-secondary is-compact conversation-add-people"
          title={t('social.conversationCenter.addPeopleTitle')}
          onClick={onAddPeople}
        >
          {t('social.actions.addPeople')}
        </button>,
      );
    }
    if (ownsGroup) {
      actions.push(
        <button
          key="rename"
          type="button"
          className="btn btn-secondary is-compact conversation-rename"
          title={t('social.conversationCenter.renameTitle')}
          onClick={onRename}
        >
          {t('social.actions.renameGroup')}
        </button>,
      );
    }
  }
  if (person && !group) actions.push(<BlockButton key="block" person={person} />);

  return (
    <header className="conversation-header">
      <div className="conversation-header-top">
        <div className="conversation-header-titles">
          <span className="kicker">
            {t(group ? 'social.conversationCenter.groupConversation' : 'social.conversationCenter.directMessage')}
          </span>
          <h2 className="conversation-title">{title}</h2>
          <p className="muted conversation-subtitle">{subtitle}</p>
        </div>
        {actions.length > 0 ? (
          <div className="conversation-actions" role="group" aria-label={t('social.conversationCenter.actionsAria')}>
            {actions}
          </div>
        ) : null}
      </div>
      <div className="conversation-chips">
        <span className="pill">{t(group ? 'social.conversationCenter.groupTypeChip' : 'social.conversationCenter.directTypeChip')}</span>
        {voice.length > 0 ? <span className="pill">{t('social.inbox.inVoiceCount', { count: voice.length })}</span> : null}
        {lastAt ? (
          <span className="pill is-quiet">
            {t('social.friendsCenter.lastMessageAt', { value: formatTime(lastAt, MESSAGE_TIME, locale) })}
          </span>
        ) : null}
      </div>
      <p className="conversation-summary">{t(`social.conversationCenter.summary.${summaryKey}`)}</p>
      <p className="conversation-safety">
        <strong>{t('social.conversationCenter.safeChatLabel')}</strong> {t('social.conversationCenter.safeChatBody')}
      </p>
      {summary ? (
        <div className="conversation-pills">
          <ul className="conversation-members" aria-label={t('social.conversationCenter.membersTitle')}>
            {summary.members.map((member) => (
              <li key={member.userId} className="conversation-pill">
                <span className="conversation-pill-name">{revealHiddenCharacters(member.displayName)}</span>
                {group && member.userId === owner ? t('social.conversationCenter.ownerSuffix') : ''}
              </li>
            ))}
          </ul>
          {voice.length > 0 ? (
            <ul className="conversation-voice-list" aria-label={t('social.conversationCenter.voiceTitle')}>
              {voice.map((participant) => (
                <li key={participant.userId} className="conversation-pill is-voice">
                  <span className="conversation-pill-name">{revealHiddenCharacters(participant.displayName)}</span>
                  {participant.isMuted ? t('social.conversationCenter.mutedSuffix') : ''}
                </li>
              ))}
            </ul>
          ) : (
            <p className="muted conversation-no-voice">{t('social.conversationCenter.noActiveVoice')}</p>
          )}
        </div>
      ) : null}
    </header>
  );
}
