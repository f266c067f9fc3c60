// How one notification reads in the center: its kind, headline, preview, context line and the letter that
// stands in for a missing avatar. Plain functions of the record, the servers the store knows and `t`.
import type { MessageParams } from '../../core/i18n';
import type { NotificationFamily, NotificationRecord } from '../../core/notifications/model';
import type { Channel, Server } from '../../core/servers/records';

type Translate = (key: string, params?: MessageParams) => string;

const PRODUCT_NAME = 'Vesmaro';

const KIND_LABELS: Record<NotificationFamily, string> = {
  channelTag: 'notifications.kind.tag',
  reply: 'notifications.kind.reply',
  reaction: 'notifications.kind.reaction',
  friendRequest: 'notifications.kind.friend',
  friendAccepted: 'notifications.kind.friend',
  conversation: 'notifications.kind.conversation',
  conversationVoicePing: 'notifications.kind.call',
  system: 'notifications.kind.default',
};

const ACTOR_HEADLINES: Partial<Record<NotificationFamily, string>> = {
  channelTag: 'notifications.headline.tag',
  reply: 'notifications.headline.reply',
  reaction: 'notifications.headline.reaction',
  friendRequest: 'notifications.headline.friendRequest',
  friendAccepted: 'notifications.headline.friendAccepted',
};

const filled = (value: string | null | undefined): string | null => (value && value.trim() !== '' ? value : null);

export function kindLabelKey(type: NotificationFamily): string {
  return KIND_LABELS[type];
}

export function actorName(notification: NotificationRecord, t: Translate): string {
  return filled(notification.actorDisplayName) ?? t('notifications.actor.someone');
}

/** A non-blank title wins; otherwise the kind decides. */
export function notificationHeadline(notification: NotificationRecord, t: Translate): string {
  const title = filled(notification.title);
  if (title) return title;
  const actorKey = ACTOR_HEADLINES[notification.type];
  if (actorKey) return t(actorKey, { actor: actorName(notification, t) });
  switch (notification.type) {
    case 'conversation':
      return filled(notification.conversationName) ?? t('notifications.headline.conversationDefault');
    case 'conversationVoicePing':
      return filled(notification.conversationName) ?? t('notifications.headline.callDefault');
    default:
      return filled(notification.actorDisplayName) ?? t('notifications.headline.default');
  }
}

export function notificationPreview(notification: NotificationRecord, t: Translate): string {
  return (
    filled(notification.preview) ??
    filled(notification.body) ??
    t(notification.type === 'channelTag' ? 'notifications.preview.tag' : 'notifications.preview.default')
  );
}

export interface KnownPlaces {
  servers: readonly Server[];
  channels: Readonly<Record<string, readonly Channel[]>>;
}

/** "conversation" or "server • #channel", with the names the store knows when the record lacks them. */
export function notificationContext(notification: NotificationRecord, known: KnownPlaces, t: Translate): string {
  const place =
    filled(notification.conversationName) ??
    filled(notification.serverName) ??
    filled(known.servers.find((server) => server.id === notification.serverId)?.name) ??
    t('notifications.context.unknownServer');
  const channelName =
    filled(notification.channelName) ??
    (notification.channelId && notification.serverId
      ? filled(known.channels[notification.serverId]?.find((channel) => channel.id === notification.channelId)?.name)
      : null);
  return channelName ? `${place} • #${channelName}` : place;
}

/** The name whose first letter stands in for the actor's avatar. */
export function fallbackInitialName(notification: NotificationRecord): string {
  return filled(notification.actorDisplayName) ?? filled(notification.serverName) ?? filled(notification.channelName) ?? PRODUCT_NAME;
}
