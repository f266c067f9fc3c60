// The friends workspace: the conversation inbox on the left, the conversation view in the centre and the
// contact panel on the right, plus the dialog that opens a new group.
import { useEffect, useMemo, useState } from 'react';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { sortConversations } from '../../core/conversations/records';
import { useI18n } from '../../core/i18n';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { useSocialStore } from '../../core/social/socialStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { createGroupConversation } from '../workspace/navigation';
import { ContactPanel } from './ContactPanel';
import { watchConversationNotifications } from './conversationFreshness';
import { ConversationCenter } from './ConversationCenter';
import { GroupPickerDialog } from './GroupPickerDialog';
import { Inbox } from './Inbox';
import { availableFriends, contactOf, otherMember, type ContactContext } from './socialLooks';
import '../timeline/timeline.css';
import '../composer/composer.css';
import './social.css';

export default function FriendsWorkspace() {
  const { t, locale } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const summaries = useConversationStore((state) => state.summaries);
  const selectedId = useWorkspaceStore((state) => state.selectedConversationId);
  const draft = useWorkspaceStore((state) => state.selectedDirectContact);
  const friends = useSocialStore((state) => state.friends);
  const servers = useServerStore((state) => state.servers);
  const members = useServerStore((state) => state.members);
  const [creatingGroup, setCreatingGroup] = useState(false);
  useEffect(() => watchConversationNotifications(), []);

  const context = useMemo<ContactContext>(() => ({ friends, servers, members, locale }), [friends, servers, members, locale]);
  const friendsToChoose = useMemo(() => availableFriends(context), [context]);
  const conversations = useMemo(() => sortConversations(Object.values(summaries)), [summaries]);

  const shownId = selectedId ?? draft?.directConversationId ?? null;
  const summary = shownId ? (summaries[shownId] ?? null) : null;
  const draftContact = useMemo(() => (draft ? contactOf(draft, context) : null), [draft, context]);
  const person = useMemo(() => {
    if (draftContact) return draftContact;
    if (summary?.type !== 'direct') return null;
    const other = otherMember(summary, userId);
    return other ? contactOf({ ...other, directConversationId: summary.id }, context) : null;
  }, [draftContact, summary, userId, context]);

  return (
    <>
      <div className="workspace-left">
        <Inbox conversations={conversations} selectedId={selectedId} draft={draftContact} />
      </div>
      <div className="workspace-center glass panel">
        <ConversationCenter
          conversationId={shownId}
          summary={summary}
          person={person}
          isDraft={draft !== null && shownId === null}
          availableFriends={friendsToChoose}
          userId={userId}
        />
      </div>
      <div className="workspace-right">
        <ContactPanel contact={person} friends={friendsToChoose} onCreateGroup={() => setCreatingGroup(true)} />
      </div>
      {creatingGroup ? (
        <GroupPickerDialog
          title={t('app.page.groupModal.title')}
          description={t('app.page.groupModal.description')}
          confirmLabel={t('app.page.groupModal.confirm')}
          contacts={friendsToChoose}
          onSubmit={(ids, name) => createGroupConversation(ids, name)}
          onClose={() => setCreatingGroup(false)}
        />
      ) : null}
    </>
  );
}
