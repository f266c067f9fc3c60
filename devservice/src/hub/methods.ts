import type { Service } from '../core/service.ts';
import { broadcastPresence, toChannel, toConversation } from '../domain/events.ts';
import { channelGroup, conversationGroup, serverGroup } from '../domain/groups.ts';
import { hasChannelPermission } from '../domain/permissions.ts';
import { leaveVoice } from '../domain/voice.ts';
import { HubError, type Connection, type Hub } from './hub.ts';

/** A client that lost its hub for good is taken out of voice this long after; a quick reconnect keeps it in. */
const VOICE_GRACE_MS = 30_000;

function idArg(args: unknown[]): string {
  const id = args[0];
  if (typeof id !== 'string' || !id) throw new HubError('An id is required.');
  return id;
}

/** The client methods of the hub: group bookkeeping, typing and ping; plus presence on connect and disconnect. */
export function registerHubMethods(hub: Hub, svc: Service): void {
  const channelFor = (conn: Connection, id: string) => {
    const channel = svc.state.channels[id];
    if (!channel || !svc.member(channel.serverId, conn.userId) || !hasChannelPermission(svc, channel, conn.userId, 'ViewChannel')) {
      throw new HubError('Channel not found.');
    }
    return channel;
  };
  const conversationFor = (conn: Connection, id: string) => {
    const c = svc.state.conversations[id];
    if (!c || !c.memberIds.includes(conn.userId)) throw new HubError('Conversation not found.');
    return c;
  };
  const typingEntry = (userId: string) => {
    const user = svc.state.users[userId];
    return { userId: user.id, username: user.username, displayName: user.displayName };
  };

  hub.register('Ping', () => null);
  hub.register('JoinServer', (conn, args) => {
    const id = idArg(args);
    if (!svc.state.servers[id] || !svc.member(id, conn.userId)) throw new HubError('Server not found.');
    hub.joinGroup(conn, serverGroup(id));
  });
  hub.register('LeaveServer', (conn, args) => hub.leaveGroup(conn, serverGroup(idArg(args))));
  hub.register('JoinChannel', (conn, args) => hub.joinGroup(conn, channelGroup(channelFor(conn, idArg(args)).id)));
  hub.register('LeaveChannel', (conn, args) => hub.leaveGroup(conn, channelGroup(idArg(args))));
  hub.register('JoinConversation', (conn, args) => hub.joinGroup(conn, conversationGroup(conversationFor(conn, idArg(args)).id)));
  hub.register('LeaveConversation', (conn, args) => hub.leaveGroup(conn, conversationGroup(idArg(args))));
  hub.register('StartTyping', (conn, args) => {
    const channel = channelFor(conn, idArg(args));
    if (!hasChannelPermission(svc, channel, conn.userId, 'SendMessages')) throw new HubError('You cannot write in this channel.');
    toChannel(svc, channel, 'TypingStarted', { channelId: channel.id, ...typingEntry(conn.userId) }, conn.userId);
  });
  hub.register('StartConversationTyping', (conn, args) => {
    const c = conversationFor(conn, idArg(args));
    toConversation(svc, c, 'ConversationTypingStarted', { conversationId: c.id, ...typingEntry(conn.userId) }, conn.userId);
  });

  hub.onPresence = (userId, online) => {
    const user = svc.state.users[userId];
    if (user) broadcastPresence(svc, user);
    if (!online) {
      setTimeout(() => {
        if (!hub.isOnline(userId)) leaveVoice(svc, userId);
      }, VOICE_GRACE_MS).unref();
    }
  };
}
