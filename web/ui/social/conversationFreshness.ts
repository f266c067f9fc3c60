// The inbox lists conversations whose messages arrive only to those who opened them. What reaches the
// user about the others is a notification (a new message, being added to a group); each one fetches that
// conversation's summary again, so its last message, time and place in the list stay current.
import { useNotificationStore } from '../../core/notifications/notificationStore';
import type { NotificationRecord } from '../../core/notifications/model';
import { reloadConversationSummary } from '../../core/realtime/reloads';

const conversationsOf = (notifications: readonly NotificationRecord[], skip: ReadonlySet<string>) =>
  new Set(notifications.filter((entry) => entry.conversationId && !skip.has(entry.id)).map((entry) => entry.conversationId as string));

/**
 * Fetches the summaries of the conversations with unread notifications now, and of every conversation a
 * later notification names. Returns the function that stops watching.
 */
export function watchConversationNotifications(): () => void {
  const initial = useNotificationStore.getState().notifications;
  const seen = new Set(initial.map((entry) => entry.id));
  for (const id of conversationsOf(
    initial.filter((entry) => !entry.isRead),
    new Set(),
  ))
    void reloadConversationSummary(id);
  return useNotificationStore.subscribe((state, previous) => {
    if (state.notifications === previous.notifications) return;
    const fresh = conversationsOf(state.notifications, seen);
    for (const entry of state.notifications) seen.add(entry.id);
    for (const id of fresh) void reloadConversationSummary(id);
  });
}
