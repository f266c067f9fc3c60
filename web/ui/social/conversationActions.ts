// What the conversation view asks of the service: opening a conversation, sending (creating the direct
// conversation of a draft contact first), adding people, renaming a group and reporting a message.
import { describeError, errorStatus } from '../../core/api/errors';
import { conversationApi } from '../../core/api/modules/conversations';
import { loadConversationHistory, loadOlderConversationMessages } from '../../core/conversations/conversationHistory';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { readConversationSummary, type ConversationSummary } from '../../core/conversations/records';
import { t } from '../../core/i18n';
import { readConversationMessage, type LinkPreview } from '../../core/messages/records';
import { markConversationRead } from '../../core/notifications/readMarks';
import { reloadFriendsOverview } from '../../core/realtime/reloads';
import { error as showError, success as showSuccess } from '../../core/toast/toastStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { loadConversationVoiceParticipants } from '../../voice/conversationVoice';
import { warnFailure } from '../../core/diagnostics';

const warn = (what: string) => (error: unknown) => warnFailure(`[social] ${what}`, error);

const shown = (conversationId: string) => useConversationStore.getState().activeConversationId === conversationId;

/**
 * Opens a conversation: its notifications are read, its summary and newest messages load together and the
 * people in its call are fetched again. A failure is shown while the conversation is still on screen.
 */
export async function openConversation(conversationId: string): Promise<void> {
  markConversationRead(conversationId);
  void loadConversationVoiceParticipants([conversationId]).catch(warn('loading the call of a conversation failed'));
  try {
    await loadConversationHistory(conversationId);
  } catch (error) {
    warnFailure('[social] conversation history failed', error);
    if (shown(conversationId)) showError(describeError(error, 'social.conversationCenter.historyLoadFailed'));
  }
}

/** Pages back; a failure is shown. */
export async function loadOlderMessages(conversationId: string): Promise<void> {
  try {
    await loadOlderConversationMessages(conversationId);
  } catch (error) {
    warnFailure('[social] older conversation messages failed', error);
    if (shown(conversationId)) showError(describeError(error, 'social.conversationCenter.olderMessagesLoadFailed'));
  }
}

function storedSummary(raw: unknown): ConversationSummary {
  const summary = readConversationSummary(raw);
  if (!summary) throw new Error('the service answered no conversation');
  useConversationStore.getState().upsertConversationSummary(summary);
  return summary;
}

export interface OutgoingMessage {
  /** The conversation, or null for a draft contact whose conversation the first message creates. */
  conversationId: string | null;
  /** The person of a draft contact. */
  contactUserId: string | null;
  text: string;
  linkPreview: LinkPreview | null;
  previewDismissed: boolean;
}

export type SendOutcome = { kind: 'sent'; conversationId: string } | { kind: 'failed'; message: string };

/**
 * Sends a message. Without a conversation the direct conversation with the contact is created first,
 * stored, selected and the social overview fetched again. The answer is appended at once (the hub's copy is
 * dropped by id). A refusal (403) also fetches the overview again, since blocks or friendships changed.
 */
export async function sendConversationMessage(outgoing: OutgoingMessage): Promise<SendOutcome> {
  const content = outgoing.text.trim();
  try {
    let conversationId = outgoing.conversationId;
    if (!conversationId) {
      if (!outgoing.contactUserId) throw new Error('a message needs a conversation or a person');
      const summary = storedSummary(await conversationApi.createDirectConversation<unknown>(outgoing.contactUserId));
      conversationId = summary.id;
      useWorkspaceStore.getState().setSelectedConversationId(summary.id);
      void reloadFriendsOverview();
    }
    const raw = await conversationApi.sendMessage<unknown, LinkPreview>(conversationId, {
      content,
      ...(outgoing.linkPreview && !outgoing.previewDismissed ? { linkPreview: outgoing.linkPreview } : {}),
      ...(outgoing.previewDismissed ? { suppressLinkPreview: true } : {}),
    });
    const message = readConversationMessage(raw, conversationId);
    if (message) useConversationStore.getState().appendMessage(message);
    return { kind: 'sent', conversationId };
  } catch (error) {
    if (errorStatus(error) === 403) void reloadFriendsOverview();
    return { kind: 'failed', message: describeError(error, 'chat.sendFailed') };
  }
}

/**
 * Adds friends to a conversation; a direct conversation answers with a new group. The answer is stored and
 * selected. A failure is shown and passed on, so the dialog stays open.
 */
export async function addConversationMembers(
  conversation: Pick<ConversationSummary, 'id' | 'type'>,
  userIds: string[],
  name: string,
): Promise<void> {
  try {
    const summary = storedSummary(await conversationApi.addMembers<unknown>(conversation.id, userIds, name || undefined));
    useWorkspaceStore.getState().setSelectedConversationId(summary.id);
    void loadConversationVoiceParticipants([summary.id]).catch(warn('loading the call of a group failed'));
    showSuccess(
      t(conversation.type === 'direct' ? 'social.conversationCenter.directUpgradedToGroup' : 'social.conversationCenter.membersAdded'),
    );
  } catch (error) {
    showError(describeError(error, 'social.addMembersFailed'));
    throw error;
  }
}

/** Renames a group; a failure is shown and passed on. */
export async function renameGroup(conversationId: string, name: string): Promise<void> {
  try {
    storedSummary(await conversationApi.updateConversation<unknown>(conversationId, name));
    showSuccess(t('social.conversationCenter.groupRenamed'));
  } catch (error) {
    showError(describeError(error, 'social.groupRenameFailed'));
    throw error;
  }
}
