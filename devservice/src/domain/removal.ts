import type { Service } from '../core/service.ts';
import { channelGroup, serverGroup } from './groups.ts';
import { layoutChanged, membersChanged, serverMemberIds, toUsers } from './events.ts';
import type { Channel } from '../core/state.ts';
import { channelPermissions, overridesFor } from './permissions.ts';
import { serverChannels } from './structure.ts';
import { leaveAllVoiceIn } from './voice.ts';

/** Takes a user out of a server (kick, ban, leave): voice, hub groups, membership, read marks; tells the others. */
export function removeMembership(svc: Service, serverId: string, userId: string): void {
  leaveAllVoiceIn(svc, serverId, undefined, userId);
  toUsers(svc, [userId], 'ServerRemoved', { serverId });
  svc.hub.removeUserFromGroup(userId, serverGroup(serverId));
  for (const c of serverChannels(svc, serverId)) svc.hub.removeUserFromGroup(userId, channelGroup(c.id));
  delete svc.state.members[`${serverId}:${userId}`];
  for (const c of serverChannels(svc, serverId)) delete svc.state.readMarks[`${c.id}:${userId}`];
  membersChanged(svc, serverId);
}

/** Drops the hub channel groups of members who can no longer see a channel (after an override change). */
export function revokeChannelGroups(svc: Service, serverId: string): void {
  for (const channel of serverChannels(svc, serverId)) {
    for (const userId of serverMemberIds(svc, serverId)) {
      if (!channelPermissions(svc, channel, userId).includes('ViewChannel')) svc.hub.removeUserFromGroup(userId, channelGroup(channel.id));
    }
  }
}

/** Deletes a channel with its messages, overrides and notifications; its voice room empties first. */
export function deleteChannel(svc: Service, channel: Channel): void {
  leaveAllVoiceIn(svc, channel.serverId, channel.id);
  for (const userId of serverMemberIds(svc, channel.serverId)) svc.hub.removeUserFromGroup(userId, channelGroup(channel.id));
  for (const id of svc.state.timelines[channel.id] ?? []) delete svc.state.messages[id];
  delete svc.state.timelines[channel.id];
  for (const o of overridesFor(svc, 'channel', channel.id)) delete svc.state.overrides[o.id];
  for (const n of Object.values(svc.state.notifications)) if (n.channelId === channel.id) delete svc.state.notifications[n.id];
  delete svc.state.channels[channel.id];
  layoutChanged(svc, channel.serverId);
}

/** Deletes a server: everyone leaves its voice rooms, every member's list loses it, then its records go. */
export function deleteServer(svc: Service, serverId: string): void {
  leaveAllVoiceIn(svc, serverId);
  const members = serverMemberIds(svc, serverId);
  toUsers(svc, members, 'ServerRemoved', { serverId });
  const groups = [serverGroup(serverId), ...serverChannels(svc, serverId).map((c) => channelGroup(c.id))];
  for (const userId of members) for (const g of groups) svc.hub.removeUserFromGroup(userId, g);
  const s = svc.state;
  for (const c of serverChannels(svc, serverId)) {
    for (const id of s.timelines[c.id] ?? []) delete s.messages[id];
    delete s.timelines[c.id];
    for (const o of Object.values(s.overrides)) if (o.scopeId === c.id) delete s.overrides[o.id];
    delete s.channels[c.id];
  }
  for (const c of Object.values(s.categories))
    if (c.serverId === serverId) {
      for (const o of Object.values(s.overrides)) if (o.scopeId === c.id) delete s.overrides[o.id];
      delete s.categories[c.id];
    }
  for (const [k, m] of Object.entries(s.members)) if (m.serverId === serverId) delete s.members[k];
  for (const r of Object.values(s.roles)) if (r.serverId === serverId) delete s.roles[r.id];
  for (const i of Object.values(s.invites)) if (i.serverId === serverId) delete s.invites[i.id];
  for (const e of Object.values(s.emojis)) if (e.serverId === serverId) delete s.emojis[e.id];
  for (const c of Object.values(s.commands)) if (c.serverId === serverId) delete s.commands[c.id];
  for (const b of Object.values(s.bans)) if (b.serverId === serverId) delete s.bans[b.id];
  s.moderationLogs = s.moderationLogs.filter((l) => l.serverId !== serverId);
  for (const n of Object.values(s.notifications)) if (n.serverId === serverId) delete s.notifications[n.id];
  delete s.servers[serverId];
}
