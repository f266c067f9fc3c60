import type { Service } from '../core/service.ts';
import { broadcastPresence } from '../domain/events.ts';
import { leaveVoice } from '../domain/voice.ts';

const VOICE_GRACE_MS = 30_000;
import { hasChannelPermission } from '../domain/permissions.ts';
import { channelGroup, conversationGroup, HubError, serverGroup, type Connection } from './hub.ts';

function idArg(args: unknown[]): string {
  const id = args[0];
  if (typeof id !== 'string' || !id) throw new HubError('An id is required.');
  return id;
}

export function registerHubMethods(svc: Service): void {
  const hub = svc.hub;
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

  hub.register('Ping', () => null);
  hub.register('JoinServer', (conn, args) => {
    const id = idArg(args);
    if (!svc.state.servers[id] || !svc.member(id, conn.userId)) throw new HubError('Server not found.');
    hub.joinGroup(conn, serverGroup(id));
  });
  hub.register('LeaveServer', (conn, args) => hub.leaveGroup(conn, serverGroup(idArg(args))));
  hub.register('JoinChannel', (conn, args) => {
    const channel = channelFor(conn, idArg(args));
    hub.joinGroup(conn, channelGroup(channel.id));
  });
  hub.register('LeaveChannel', (conn, args) => hub.leaveGroup(conn, channelGroup(idArg(args))));
  hub.register('JoinConversation', (conn, args) => {
    const c = conversationFor(conn, idArg(args));
    hub.joinGroup(conn, conversationGroup(c.id));
  });
  hub.register('LeaveConversation', (conn, args) => hub.leaveGroup(conn, conversationGroup(idArg(args))));
  hub.register('StartTyping', (conn, args) => {
    const channel = channelFor(conn, idArg(args));
    if (!hasChannelPermission(svc, channel, conn.userId, 'SendMessages')) throw new HubError('You cannot write in this channel.');
    const user = svc.state.users[conn.userId];
    hub.send({ groups: [channelGroup(channel.id)], filter: (uid) => uid !== conn.userId }, 'TypingStarted', {
      channelId: channel.id,
      userId: user.id,
      username: user.username,
      displayName: user.displayName,
    });
  });
  hub.register('StartConversationTyping', (conn, args) => {
    const c = conversationFor(conn, idArg(args));
    const user = svc.state.users[conn.userId];
    hub.send({ groups: [conversationGroup(c.id)], filter: (uid) => uid !== conn.userId }, 'ConversationTypingStarted', {
      conversationId: c.id,
      userId: user.id,
      username: user.username,
      displayName: user.displayName,
    });
  });

  hub.onPresence = (userId, online) => {
    const user = svc.state.users[userId];
    if (user) broadcastPresence(svc, user);
    // A client that lost its hub for good is taken out of voice; a quick reconnect keeps it in.
    if (!online) {
      setTimeout(() => {
        if (!hub.isOnline(userId)) leaveVoice(svc, userId);
      }, VOICE_GRACE_MS).unref();
    }
  };
}
