import type { Messages } from '../../types';
import { count, nameOr } from '../params';

const actor = (value: string | number | null | undefined) => nameOr(value, 'Someone');

export default {
  'notifications.actor.someone': 'Someone',
  'notifications.center.aria': 'Notifications',
  'notifications.center.closeAria': 'Close notifications',
  'notifications.center.emptyBody': 'New mentions will appear here when they arrive.',
  'notifications.center.emptyTitle': 'No notifications',
  'notifications.center.markAllRead': 'Mark as read',
  'notifications.center.subtitleEmpty': 'There are no new notifications right now.',
  'notifications.center.subtitleUnread': 'New mentions and activity gather here.',
  'notifications.center.title': 'Notifications',
  'notifications.center.unreadCount': (p = {}) => `${count(p.count)} unread`,
  'notifications.headline.callDefault': 'Voice conversation invite',
  'notifications.headline.conversationDefault': 'New conversation activity',
  'notifications.headline.default': 'New notification',
  'notifications.headline.friendAccepted': (p = {}) => `${actor(p.actor)} accepted your request`,
  'notifications.headline.friendRequest': (p = {}) => `${actor(p.actor)} sent you a friend request`,
  'notifications.headline.reaction': (p = {}) => `${actor(p.actor)} reacted to your message`,
  'notifications.headline.reply': (p = {}) => `${actor(p.actor)} replied to your message`,
  'notifications.headline.tag': (p = {}) => `${actor(p.actor)} mentioned you`,
  'notifications.kind.call': 'Call',
  'notifications.kind.conversation': 'Conversation',
  'notifications.kind.default': 'Notification',
  'notifications.kind.friend': 'Friend',
  'notifications.kind.reaction': 'Reaction',
  'notifications.kind.reply': 'Reply',
  'notifications.kind.tag': 'Mention',
  'notifications.preview.default': 'Open the notification to see the details.',
  'notifications.preview.tag': 'Open the notification to see the latest chat details.',
  'notifications.time.justNow': 'Just now',
  'notifications.launcherAria': 'Bildirimleri aç',
  'notifications.desktop.defaultText': 'Yeni bildirim',
  'notifications.desktop.openAction': 'Aç',
  'notifications.context.unknownServer': 'Bilinmeyen sunucu',
} satisfies Messages;
