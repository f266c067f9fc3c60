// The centre of the friends workspace: the selected conversation (or the draft contact) with its header,
// messages and composer, or the choose-a-conversation card. While a conversation is shown it is the
// conversation store's active one and its realtime group is joined.
import { useEffect, useMemo, useState } from 'react';
import type { ConversationSummary } from '../../core/conversations/records';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { useI18n } from '../../core/i18n';
import { conversationLeft, conversationShown } from '../../core/messages/historyBounds';
import { joinConversation, leaveConversation } from '../../core/realtime/hub';
import { useSocialStore } from '../../core/social/socialStore';
import { joinInvite } from '../workspace/navigation';
import { addConversationMembers, openConversation, renameGroup } from './conversationActions';
import { ConversationComposer } from './ConversationComposer';
import { ConversationHeader } from './ConversationHeader';
import { ConversationMessages } from './ConversationMessages';
import { GroupPickerDialog } from './GroupPickerDialog';
import { RenameGroupDialog } from './RenameGroupDialog';
import { conversationTitle, type Contact } from './socialLooks';
import { warnFailure } from '../../core/diagnostics';

export interface ConversationCenterProps {
  /** The conversation to show: the selected one, else the draft contact's. */
  conversationId: string | null;
  summary: ConversationSummary | null;
  /** The draft contact, or the other person of a direct conversation. */
  person: Contact | null;
  isDraft: boolean;
  availableFriends: readonly Contact[];
  userId: string | null;
}

const warn = (what: string) => (error: unknown) => warnFailure(`[social] ${what}`, error);

function NothingSelected() {
  const { t } = useI18n();
  return (
    <div className="conversation-center is-empty">
      <div className="conversation-empty-head">
        <span className="kicker">{t('social.conversationCenter.kicker')}</span>
        <h2>{t('social.conversationCenter.title')}</h2>
        <p className="muted">{t('social.conversationCenter.subtitle')}</p>
      </div>
      <div className="card conversation-empty-card">
        <span className="kicker">{t('social.conversationCenter.emptyKicker')}</span>
        <h3>{t('social.conversationCenter.emptyTitle')}</h3>
        <p className="muted">{t('social.conversationCenter.emptyBody')}</p>
      </div>
    </div>
  );
}

export function ConversationCenter({ conversationId, summary, person, isDraft, availableFriends, userId }: ConversationCenterProps) {
  const { t } = useI18n();
  const [dialog, setDialog] = useState<'add' | 'rename' | null>(null);
  const blocked = useSocialStore((state) => !!person && state.blockedUsers.some((entry) => entry.userId === person.userId));

  useEffect(() => {
    if (!conversationId) return;
    useConversationStore.getState().setActiveConversation(conversationId);
    conversationShown(conversationId);
    void joinConversation(conversationId).catch(warn('joining the conversation group failed'));
    void openConversation(conversationId);
    return () => {
      void leaveConversation(conversationId).catch(warn('leaving the conversation group failed'));
      if (useConversationStore.getState().activeConversationId === conversationId)
        useConversationStore.getState().setActiveConversation(null);
      // Once out of view, its history is bounded like a channel's.
      conversationLeft(conversationId);
    };
  }, [conversationId]);

  // A new conversation closes the dialogs of the previous one.
  useEffect(() => setDialog(null), [conversationId]);

  const addable = useMemo(() => {
    const members = new Set(summary?.members.map((member) => member.userId) ?? []);
    return availableFriends.filter((friend) => !members.has(friend.userId));
  }, [summary, availableFriends]);

  if (!conversationId && !(isDraft && person)) return <NothingSelected />;

  const title = summary ? conversationTitle(summary, userId, t) : person?.displayName || t('social.conversationCenter.newConversation');
  let placeholder: string;
  if (summary?.type === 'group') placeholder = t('social.conversationCenter.composer.group', { title });
  else if (summary && person) placeholder = t('social.conversationCenter.composer.direct', { username: person.username });
  else if (!summary && person) placeholder = t('social.conversationCenter.composer.new', { username: person.username });
  else placeholder = t('social.conversationCenter.composer.default');
  const direct = summary?.type === 'direct';
  // The draft contact and the direct conversation its first message makes share one composer: when that
  // message fails after the conversation was made, the text comes back into the box it was typed in.
  const composerKey = person && (isDraft || direct) ? `person:${person.userId}` : (conversationId ?? '');

  return (
    <div className="conversation-center">
      <ConversationHeader
        summary={summary}
        title={title}
        userId={userId}
        person={person}
        addable={addable}
        onAddPeople={() => setDialog('add')}
        onRename={() => setDialog('rename')}
      />
      <ConversationMessages
        conversationId={conversationId}
        summary={summary}
        title={title}
        person={person}
        userId={userId}
        onJoinInvite={joinInvite}
      />
      <ConversationComposer
        key={composerKey}
        conversationId={conversationId}
        contactUserId={isDraft ? (person?.userId ?? null) : null}
        placeholder={placeholder}
        blocked={blocked}
      />
      {dialog === 'add' && summary ? (
        <GroupPickerDialog
          title={t(direct ? 'social.conversationCenter.modal.directToGroupTitle' : 'social.conversationCenter.modal.groupAddMembersTitle')}
          description={t(
            direct
              ? 'social.conversationCenter.modal.directToGroupDescription'
              : 'social.conversationCenter.modal.groupAddMembersDescription',
          )}
          confirmLabel={t(
            direct ? 'social.conversationCenter.modal.directToGroupConfirm' : 'social.conversationCenter.modal.groupAddMembersConfirm',
          )}
          contacts={addable}
          onSubmit={(ids, name) => addConversationMembers(summary, ids, name)}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {dialog === 'rename' && summary ? (
        <RenameGroupDialog
          currentName={summary.name ?? ''}
          onSubmit={(name) => renameGroup(summary.id, name)}
          onClose={() => setDialog(null)}
        />
      ) : null}
    </div>
  );
}
