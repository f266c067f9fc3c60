// The notification center: the notifications newest first, the number of unread ones and the mention tags
// per channel that the channel list shows as badges.
import { create } from 'zustand';
import { decrementCount, dropZeroCounts, sortNotifications, type ChannelTagCounts, type NotificationRecord } from './model';

export interface NotificationState {
  notifications: NotificationRecord[];
  channelTagCounts: ChannelTagCounts;
  unreadCount: number;
  hydrated: boolean;
}

export interface CenterSnapshot {
  notifications: NotificationRecord[];
  channelTagCounts: ChannelTagCounts;
  unreadCount: number;
}

export interface NotificationActions {
  applyCenterSnapshot: (snapshot: CenterSnapshot) => void;
  setNotifications: (notifications: NotificationRecord[]) => void;
  setUnreadCount: (count: number) => void;
  applyCountsSnapshot: (counts: { unreadCount: number; channelTagCounts: ChannelTagCounts }) => void;
  upsertNotification: (notification: NotificationRecord) => void;
  removeNotification: (notificationId: string) => void;
  setChannelTagCounts: (counts: ChannelTagCounts) => void;
  setChannelTagCount: (channelId: string, count: number) => void;
  incrementChannelTagCount: (channelId: string, amount?: number) => void;
  decrementChannelTagCount: (channelId: string, amount?: number) => void;
  markNotificationAsRead: (notificationId: string) => void;
  markChannelNotificationsAsRead: (channelId: string) => void;
  markConversationNotificationsAsRead: (conversationId: string) => void;
  markAllNotificationsAsRead: () => void;
  reset: () => void;
}

export type NotificationStore = NotificationState & NotificationActions;

const initialState = (): NotificationState => ({ notifications: [], channelTagCounts: {}, unreadCount: 0, hydrated: false });

/** A count as the store keeps it: a whole number, never below 0; anything else is 0. */
const unreadOf = (value: number) => (Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0);

const readNow = (notification: NotificationRecord): NotificationRecord => ({
  ...notification,
  isRead: true,
  readAt: notification.readAt ?? new Date().toISOString(),
});

/**
 * Marks the unread entries that `matches` accepts as read; gives the new list and how many changed, and the
 * tag counts lowered by one per changed entry of a channel when `lowerTags` is set.
 */
function markRead(
  state: NotificationState,
  matches: (notification: NotificationRecord) => boolean,
  lowerTags: boolean,
): Partial<NotificationState> | null {
  let changed = 0;
  let counts = state.channelTagCounts;
  const notifications = state.notifications.map((notification) => {
    if (notification.isRead || !matches(notification)) return notification;
    changed += 1;
    if (lowerTags) counts = decrementCount(counts, notification.channelId, 1);
    return readNow(notification);
  });
  if (changed === 0) return null;
  return { notifications, channelTagCounts: counts, unreadCount: Math.max(0, state.unreadCount - changed) };
}

export const useNotificationStore = create<NotificationStore>()((set) => ({
  ...initialState(),

  applyCenterSnapshot: ({ notifications, channelTagCounts, unreadCount }) =>
    set({
      notifications: sortNotifications(notifications),
      channelTagCounts: dropZeroCounts(channelTagCounts),
      unreadCount: unreadOf(unreadCount),
      hydrated: true,
    }),
  setNotifications: (notifications) =>
    set({
      notifications: sortNotifications(notifications),
      unreadCount: notifications.filter((notification) => !notification.isRead).length,
      hydrated: true,
    }),
  setUnreadCount: (count) => set({ unreadCount: unreadOf(count), hydrated: true }),
  applyCountsSnapshot: ({ unreadCount, channelTagCounts }) =>
    set({ unreadCount: unreadOf(unreadCount), channelTagCounts: dropZeroCounts(channelTagCounts), hydrated: true }),
  upsertNotification: (notification) =>
    set((state) => {
      const index = state.notifications.findIndex((entry) => entry.id === notification.id);
      const before = index >= 0 ? state.notifications[index] : null;
      const list = state.notifications.slice();
      if (index >= 0) list[index] = notification;
      else list.unshift(notification);
      let unreadCount = state.unreadCount;
      if (!notification.isRead && (!before || before.isRead)) unreadCount += 1;
      else if (notification.isRead && before && !before.isRead) unreadCount = Math.max(0, unreadCount - 1);
      return { notifications: sortNotifications(list), unreadCount, hydrated: true };
    }),
  removeNotification: (notificationId) =>
    set((state) => {
      const notifications = state.notifications.filter((entry) => entry.id !== notificationId);
      return notifications.length === state.notifications.length ? state : { notifications };
    }),
  setChannelTagCounts: (counts) => set({ channelTagCounts: dropZeroCounts(counts), hydrated: true }),
  setChannelTagCount: (channelId, count) =>
    set((state) => {
      if (count > 0) return { channelTagCounts: { ...state.channelTagCounts, [channelId]: count } };
      if (!(channelId in state.channelTagCounts)) return state;
      const channelTagCounts = { ...state.channelTagCounts };
      delete channelTagCounts[channelId];
      return { channelTagCounts };
    }),
  incrementChannelTagCount: (channelId, amount = 1) =>
    set((state) => {
      const next = Math.max(0, (state.channelTagCounts[channelId] ?? 0) + amount);
      const channelTagCounts = { ...state.channelTagCounts };
      if (next > 0) channelTagCounts[channelId] = next;
      else delete channelTagCounts[channelId];
      return { channelTagCounts };
    }),
  decrementChannelTagCount: (channelId, amount = 1) =>
    set((state) => {
      const channelTagCounts = decrementCount(state.channelTagCounts, channelId, amount);
      return channelTagCounts === state.channelTagCounts ? state : { channelTagCounts };
    }),
  markNotificationAsRead: (notificationId) => set((state) => markRead(state, (entry) => entry.id === notificationId, true) ?? state),
  markChannelNotificationsAsRead: (channelId) =>
    set((state) => {
      const marked = markRead(state, (entry) => entry.channelId === channelId, false);
      const channelTagCounts = { ...(marked?.channelTagCounts ?? state.channelTagCounts) };
      const hadTags = channelId in channelTagCounts;
      delete channelTagCounts[channelId];
      if (!marked && !hadTags) return state;
      return { ...marked, channelTagCounts };
    }),
  markConversationNotificationsAsRead: (conversationId) =>
    set((state) => markRead(state, (entry) => entry.conversationId === conversationId, false) ?? state),
  markAllNotificationsAsRead: () =>
    set((state) => ({
      notifications: state.notifications.map((entry) => (entry.isRead ? entry : readNow(entry))),
      channelTagCounts: {},
      unreadCount: 0,
    })),
  reset: () => set(initialState()),
}));
