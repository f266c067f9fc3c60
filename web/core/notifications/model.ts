// Notification records as the client keeps them, and the tolerant readers of
// the service's notification answers.
import { isCount } from '../api/fields';

export type NotificationFamily =
  'channelTag' | 'reply' | 'reaction' | 'friendRequest' | 'friendAccepted' | 'conversation' | 'conversationVoicePing' | 'system';

export interface RawNotification {
  id: string;
  type: string;
  friendshipId?: string | null;
  serverId?: string | null;
  serverName?: string | null;
  channelId?: string | null;
  channelName?: string | null;
  messageId?: string | null;
  conversationId?: string | null;
  conversationName?: string | null;
  conversationMessageId?: string | null;
  actor?: { userId: string; displayName: string; avatarUrl?: string | null } | null;
  title?: string | null;
  body?: string | null;
  isRead: boolean;
  createdAt: string;
  readAt?: string | null;
}

export interface NotificationRecord {
  id: string;
  type: NotificationFamily;
  rawType: string;
  friendshipId: string | null;
  serverId: string | null;
  serverName: string | null;
  channelId: string | null;
  channelName: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationName: string | null;
  conversationMessageId: string | null;
  actorId: string | null;
  actorDisplayName: string | null;
  actorAvatarUrl: string | null;
  title: string | null;
  body: string | null;
  preview: string | null;
  isRead: boolean;
  createdAt: string;
  readAt: string | null;
}

export type ChannelTagCounts = Record<string, number>;

const FAMILIES: Record<string, NotificationFamily> = {
  user_tagged: 'channelTag',
  role_tagged: 'channelTag',
  reply_received: 'reply',
  message_reacted: 'reaction',
  conversation_message_reacted: 'reaction',
  friend_request_received: 'friendRequest',
  friend_request_accepted: 'friendAccepted',
  conversation_message_received: 'conversation',
  conversation_member_added: 'conversation',
  conversation_voice_ping: 'conversationVoicePing',
};

export function notificationFamily(rawType: unknown): NotificationFamily {
  return typeof rawType === 'string' && Object.prototype.hasOwnProperty.call(FAMILIES, rawType) ? FAMILIES[rawType] : 'system';
}

const orNull = <T>(value: T | null | undefined): T | null => (value === undefined ? null : value);

export function mapNotification(raw: RawNotification): NotificationRecord {
  const actor = raw.actor ?? null;
  return {
    id: raw.id,
    type: notificationFamily(raw.type),
    rawType: raw.type,
    friendshipId: orNull(raw.friendshipId),
    serverId: orNull(raw.serverId),
    serverName: orNull(raw.serverName),
    channelId: orNull(raw.channelId),
    channelName: orNull(raw.channelName),
    messageId: orNull(raw.messageId),
    conversationId: orNull(raw.conversationId),
    conversationName: orNull(raw.conversationName),
    conversationMessageId: orNull(raw.conversationMessageId),
    actorId: actor ? orNull(actor.userId) : null,
    actorDisplayName: actor ? orNull(actor.displayName) : null,
    actorAvatarUrl: actor ? orNull(actor.avatarUrl) : null,
    title: orNull(raw.title),
    body: orNull(raw.body),
    preview: orNull(raw.body),
    isRead: raw.isRead === true,
    createdAt: raw.createdAt,
    readAt: orNull(raw.readAt),
  };
}

function isRawNotification(value: unknown): value is RawNotification {
  return typeof value === 'object' && value !== null && typeof (value as { id?: unknown }).id === 'string';
}

/** One raw notification (a hub event's payload); null when it is not a record with an id. */
export function readNotification(raw: unknown): NotificationRecord | null {
  return isRawNotification(raw) ? mapNotification(raw) : null;
}

/** A bare list, or a list under `notifications`; anything else is empty. */
export function mapNotificationList(answer: unknown): NotificationRecord[] {
  const list = Array.isArray(answer)
    ? answer
    : typeof answer === 'object' && answer !== null && Array.isArray((answer as { notifications?: unknown }).notifications)
      ? (answer as { notifications: unknown[] }).notifications
      : [];
  return list.filter(isRawNotification).map(mapNotification);
}

export function normalizeChannelTagCounts(answer: unknown): ChannelTagCounts {
  if (Array.isArray(answer)) {
    const counts: ChannelTagCounts = {};
    for (const entry of answer) {
      if (typeof entry !== 'object' || entry === null) continue;
      const { channelId, count } = entry as { channelId?: unknown; count?: unknown };
      if (typeof channelId !== 'string' || !isCount(count)) continue;
      if (count > 0) counts[channelId] = count;
      else delete counts[channelId];
    }
    return counts;
  }
  if (typeof answer !== 'object' || answer === null) return {};
  if ('channelTagCounts' in answer) return normalizeChannelTagCounts((answer as { channelTagCounts: unknown }).channelTagCounts);
  return dropZeroCounts(answer as Record<string, unknown>);
}

export function dropZeroCounts(counts: Record<string, unknown>): ChannelTagCounts {
  const out: ChannelTagCounts = {};
  for (const [channelId, count] of Object.entries(counts)) {
    if (isCount(count) && count > 0) out[channelId] = count;
  }
  return out;
}

export function decrementCount(counts: ChannelTagCounts, channelId: string | null | undefined, amount: number): ChannelTagCounts {
  if (!channelId || !(amount > 0)) return counts;
  const next = Math.max(0, (counts[channelId] ?? 0) - amount);
  const out = { ...counts };
  if (next === 0) delete out[channelId];
  else out[channelId] = next;
  return out;
}

/** Newest `createdAt` first; equal times keep their order. */
export function sortNotifications(list: readonly NotificationRecord[]): NotificationRecord[] {
  const time = (n: NotificationRecord) => {
    const ms = Date.parse(n.createdAt);
    return Number.isNaN(ms) ? 0 : ms;
  };
  return [...list].sort((a, b) => time(b) - time(a));
}
