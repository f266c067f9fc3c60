import type { Service } from '../core/service.ts';
import type { Channel, Message } from '../core/state.ts';
import { messageView, reactionsView } from './views.ts';
import { MENTION_ROLE, MENTION_USER, plainText, storeMessage } from './messaging.ts';
import { notify } from './notifications.ts';
import { markChannelRead } from './readState.ts';
import { toChannelReaders } from './events.ts';
import { hasChannelPermission } from './permissions.ts';
import { serverMembers } from './structure.ts';
import { isBlocked } from './social.ts';
import { dropMessageFiles } from './attachmentFiles.ts';

/** Stores and announces a channel message; used by the REST send, the bot and the control streams. */
export function postChannelMessage(svc: Service, channel: Channel, m: Message): Message {
  storeMessage(svc, m);
  markChannelRead(svc, channel.id, m.authorId, m.id);
  toChannelReaders(svc, channel, 'NewMessage', (uid: string) => messageView(svc, m, uid));
  notifyForMessage(svc, channel, m);
  return m;
}

export function channelMessageUpdated(svc: Service, channel: Channel, m: Message): void {
  toChannelReaders(svc, channel, 'MessageUpdated', (uid: string) => messageView(svc, m, uid));
}

export function channelReactionsUpdated(svc: Service, channel: Channel, m: Message): void {
  toChannelReaders(svc, channel, 'MessageReactionUpdated', (uid: string) => ({
    channelId: channel.id,
    messageId: m.id,
    reactions: reactionsView(svc, m.reactions, uid),
  }));
}

export function deleteChannelMessage(svc: Service, channel: Channel, m: Message): void {
  m.isDeleted = true;
  m.pinnedAt = null;
  m.reactions = [];
  dropMessageFiles(svc, m);
  toChannelReaders(svc, channel, 'MessageDeleted', { channelId: channel.id, messageId: m.id });
}

/**
 * Mentions of users and roles and replies notify, once per user and message, members who see the channel,
 * have mentions on and have not blocked the author.
 */
function notifyForMessage(svc: Service, channel: Channel, m: Message): void {
  const server = svc.state.servers[channel.serverId];
  const author = svc.state.users[m.authorId];
  const notified = new Set<string>([m.authorId]);
  const base = { serverId: channel.serverId, channelId: channel.id, messageId: m.id, actorId: m.authorId, body: plainText(svc, m.content) };
  const eligible = (userId: string) => {
    const member = svc.member(channel.serverId, userId);
    return (
      !!member &&
      member.mentionsEnabled &&
      !notified.has(userId) &&
      hasChannelPermission(svc, channel, userId, 'ViewChannel') &&
      !isBlocked(svc, userId, m.authorId)
    );
  };
  for (const [, id] of m.content.matchAll(MENTION_USER)) {
    if (!eligible(id)) continue;
    notified.add(id);
    notify(svc, { ...base, userId: id, type: 'user_tagged', title: `${author.displayName} mentioned you in #${channel.name}` });
  }
  const authorIsAdmin = server.ownerId === m.authorId || hasChannelPermission(svc, channel, m.authorId, 'Administrator');
  for (const [, roleId] of m.content.matchAll(MENTION_ROLE)) {
    const role = svc.state.roles[roleId];
    if (!role || role.serverId !== channel.serverId || (!role.mentionable && !authorIsAdmin)) continue;
    for (const member of serverMembers(svc, channel.serverId)) {
      if (!(role.isSystemDefault || member.roleIds.includes(role.id)) || !eligible(member.userId)) continue;
      notified.add(member.userId);
      notify(svc, {
        ...base,
        userId: member.userId,
        type: 'role_tagged',
        title: `${author.displayName} mentioned @${role.name} in #${channel.name}`,
      });
    }
  }
  const replied = m.replyToId ? svc.state.messages[m.replyToId] : undefined;
  if (replied && eligible(replied.authorId)) {
    notified.add(replied.authorId);
    notify(svc, {
      ...base,
      userId: replied.authorId,
      type: 'reply_received',
      title: `${author.displayName} replied to you in #${channel.name}`,
    });
  }
}
