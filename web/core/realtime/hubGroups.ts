// The hub groups the client wants (its servers, the channel and the conversation on screen) against the
// groups joined on the current connection, and the reconciliation between the two. Wishes outlive a
// connection; joined groups do not.
import { hubLink, isConnected, isCurrent } from './hubLink';

const groups = {
  desiredServerIds: new Set<string>(),
  joinedServerIds: new Set<string>(),
  desiredChannelId: null as string | null,
  joinedChannelId: null as string | null,
  desiredConversationId: null as string | null,
  joinedConversationId: null as string | null,
};

function withoutId(ids: Set<string>, id: string): Set<string> {
  const next = new Set(ids);
  next.delete(id);
  return next;
}

/** The connection went away: the service forgot its groups. */
export function forgetJoinedGroups(): void {
  groups.joinedServerIds = new Set();
  groups.joinedChannelId = null;
  groups.joinedConversationId = null;
}

/** The hub stops for good (sign-out): nothing is wanted any more. */
export function forgetWantedGroups(): void {
  groups.desiredServerIds = new Set();
  groups.desiredChannelId = null;
  groups.desiredConversationId = null;
}

export function wantServer(serverId: string): void {
  groups.desiredServerIds = new Set(groups.desiredServerIds).add(serverId);
}

/** Without a live connection the group counts as left at once. */
export function unwantServer(serverId: string, connectionLive: boolean): void {
  groups.desiredServerIds = withoutId(groups.desiredServerIds, serverId);
  if (!connectionLive) groups.joinedServerIds = withoutId(groups.joinedServerIds, serverId);
}

export function wantChannel(channelId: string): void {
  groups.desiredChannelId = channelId;
}

/** Resolves whether the channel's group is joined (and so has to be left). */
export function unwantChannel(channelId: string): boolean {
  if (groups.desiredChannelId === channelId) groups.desiredChannelId = null;
  return groups.joinedChannelId === channelId;
}

export function wantConversation(conversationId: string): void {
  groups.desiredConversationId = conversationId;
}

/** Resolves whether the conversation's group is joined (and so has to be left). */
export function unwantConversation(conversationId: string): boolean {
  if (groups.desiredConversationId === conversationId) groups.desiredConversationId = null;
  return groups.joinedConversationId === conversationId;
}

/** Brings the joined groups in line with the wanted ones, one awaited invocation at a time. */
export async function syncGroups(): Promise<void> {
  const connection = hubLink.connection;
  const live = () => isCurrent(connection!) && isConnected(connection);
  if (!connection || !live()) return;

  if (groups.joinedChannelId !== null && groups.joinedChannelId !== groups.desiredChannelId) {
    await connection.invoke('LeaveChannel', groups.joinedChannelId);
    if (!live()) return;
    groups.joinedChannelId = null;
  }
  if (groups.joinedConversationId !== null && groups.joinedConversationId !== groups.desiredConversationId) {
    await connection.invoke('LeaveConversation', groups.joinedConversationId);
    if (!live()) return;
    groups.joinedConversationId = null;
  }
  for (const id of [...groups.joinedServerIds]) {
    if (groups.desiredServerIds.has(id)) continue;
    await connection.invoke('LeaveServer', id);
    if (!live()) return;
    groups.joinedServerIds = withoutId(groups.joinedServerIds, id);
  }
  for (const id of [...groups.desiredServerIds]) {
    if (groups.joinedServerIds.has(id)) continue;
    await connection.invoke('JoinServer', id);
    if (!live()) return;
    groups.joinedServerIds = new Set(groups.joinedServerIds).add(id);
  }
  const channelId = groups.desiredChannelId;
  if (channelId !== null && groups.joinedChannelId !== channelId) {
    await connection.invoke('JoinChannel', channelId);
    if (!live()) return;
    groups.joinedChannelId = channelId;
  }
  const conversationId = groups.desiredConversationId;
  if (conversationId !== null && groups.joinedConversationId !== conversationId) {
    await connection.invoke('JoinConversation', conversationId);
    if (!live()) return;
    groups.joinedConversationId = conversationId;
  }
}

/** The groups wanted and joined right now (for the catch-up after a reconnect, and for tests). */
export function hubGroups(): {
  desiredServerIds: string[];
  joinedServerIds: string[];
  desiredChannelId: string | null;
  joinedChannelId: string | null;
  desiredConversationId: string | null;
  joinedConversationId: string | null;
} {
  return {
    desiredServerIds: [...groups.desiredServerIds],
    joinedServerIds: [...groups.joinedServerIds],
    desiredChannelId: groups.desiredChannelId,
    joinedChannelId: groups.joinedChannelId,
    desiredConversationId: groups.desiredConversationId,
    joinedConversationId: groups.joinedConversationId,
  };
}
