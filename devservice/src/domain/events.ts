import type { Service } from '../core/service.ts';
import type { EventPayload } from '../core/realtime.ts';
import type { Channel, Conversation, User } from '../core/state.ts';
import { abs, presenceOf } from './views.ts';
import { acceptedFriendIds, acquaintances } from './social.ts';
import { channelGroup, conversationGroup, serverGroup } from './groups.ts';
import { hasChannelPermission } from './permissions.ts';

/*
 * Who hears what. Messages of a channel go to the connections that joined its server (so unread marks of other
 * channels move live) or the channel itself; typing only to those that joined the channel; server-wide events to
 * those that joined the server, conversation events to those that joined the conversation. Events addressed to
 * a person (notifications, friendship, moderation of that member, invitations) reach every connection of that
 * user, whatever it joined.
 */

/** Every connection of the given users. */
export function toUsers(svc: Service, userIds: Iterable<string>, event: string, payload: EventPayload): void {
  svc.hub.send({ users: userIds }, event, payload);
}

/** The connections that joined the server. */
export function toServer(svc: Service, serverId: string, event: string, payload: EventPayload): void {
  svc.hub.send({ groups: [serverGroup(serverId)] }, event, payload);
}

/** The connections that joined the channel and may still see it; `except` leaves out one user (the typer). */
export function toChannel(svc: Service, channel: Channel, event: string, payload: EventPayload, except?: string): void {
  svc.hub.send(
    { groups: [channelGroup(channel.id)], filter: (uid) => uid !== except && hasChannelPermission(svc, channel, uid, 'ViewChannel') },
    event,
    payload,
  );
}

/** Message events of a channel: the connections that joined its server or the channel and may still see it. */
export function toChannelReaders(svc: Service, channel: Channel, event: string, payload: EventPayload): void {
  svc.hub.send(
    {
      groups: [serverGroup(channel.serverId), channelGroup(channel.id)],
      filter: (uid) => hasChannelPermission(svc, channel, uid, 'ViewChannel'),
    },
    event,
    payload,
  );
}

/** The connections that joined the conversation and are among its members. */
export function toConversation(svc: Service, c: Conversation, event: string, payload: EventPayload, except?: string): void {
  svc.hub.send({ groups: [conversationGroup(c.id)], filter: (uid) => uid !== except && c.memberIds.includes(uid) }, event, payload);
}

/** PresenceChanged to the user's servers (and the user); FriendPresenceChanged to friends. */
export function broadcastPresence(svc: Service, user: User): void {
  const status = presenceOf(svc, user);
  const servers = Object.values(svc.state.members)
    .filter((m) => m.userId === user.id)
    .map((m) => serverGroup(m.serverId));
  svc.hub.send({ groups: servers, users: [user.id] }, 'PresenceChanged', { userId: user.id, status });
  toUsers(svc, acceptedFriendIds(svc, user.id), 'FriendPresenceChanged', { userId: user.id, status });
}

export function broadcastProfile(svc: Service, user: User): void {
  toUsers(svc, acquaintances(svc, user.id), 'UserProfileUpdated', {
    userId: user.id,
    displayName: user.displayName,
    avatarUrl: abs(svc, user.avatarUrl),
    username: user.username,
  });
}

export function serverMemberIds(svc: Service, serverId: string): string[] {
  return Object.values(svc.state.members)
    .filter((m) => m.serverId === serverId)
    .map((m) => m.userId);
}

export const serverChanged = (svc: Service, serverId: string) => toServer(svc, serverId, 'ServerUpdated', { serverId });
export const layoutChanged = (svc: Service, serverId: string) => toServer(svc, serverId, 'ChannelLayoutChanged', { serverId });
export const rolesChanged = (svc: Service, serverId: string) => toServer(svc, serverId, 'ServerRolesChanged', { serverId });
export const membersChanged = (svc: Service, serverId: string) => toServer(svc, serverId, 'ServerMembersChanged', { serverId });
