import type { Service } from '../core/service.ts';

/** Unread messages of a channel for a user: after the read mark (or after joining), by others, not deleted. */
export function readSnapshot(svc: Service, channelId: string, userId: string) {
  const channel = svc.state.channels[channelId];
  const mark = svc.state.readMarks[`${channelId}:${userId}`];
  const ids = svc.state.timelines[channelId] ?? [];
  let startIndex = 0;
  if (mark?.lastReadMessageId) {
    const i = ids.indexOf(mark.lastReadMessageId);
    startIndex = i + 1;
  }
  const joinedAt = channel ? (svc.member(channel.serverId, userId)?.joinedAt ?? '') : '';
  let unread = 0;
  let first: { id: string; createdAt: string } | null = null;
  for (let i = startIndex; i < ids.length; i++) {
    const m = svc.state.messages[ids[i]];
    if (!m || m.isDeleted || m.authorId === userId) continue;
    if (!mark && m.createdAt <= joinedAt) continue;
    unread++;
    first ??= { id: m.id, createdAt: m.createdAt };
  }
  return {
    channelId,
    unreadCount: unread,
    firstUnreadAt: first?.createdAt ?? null,
    firstUnreadMessageId: first?.id ?? null,
    lastReadAt: mark?.lastReadAt ?? null,
    lastReadMessageId: mark?.lastReadMessageId ?? null,
  };
}

export function markChannelRead(svc: Service, channelId: string, userId: string, messageId: string): void {
  const m = svc.state.messages[messageId];
  const key = `${channelId}:${userId}`;
  const current = svc.state.readMarks[key];
  const ids = svc.state.timelines[channelId] ?? [];
  // Read marks only move forward.
  if (current?.lastReadMessageId && ids.indexOf(current.lastReadMessageId) > ids.indexOf(messageId)) return;
  svc.state.readMarks[key] = { lastReadMessageId: messageId, lastReadAt: m?.createdAt ?? svc.now() };
}
