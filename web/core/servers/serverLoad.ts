// Loading one server's whole structure in one operation, reloading it when a hub event says it changed,
// and paging the member directory.
import { warnFailure } from '../diagnostics';
import { serverApi } from '../api/modules/servers';
import type { VoiceStateEntry } from '../api/records';
import { isFields, idText, textOr, textOrNull } from '../api/fields';
import { readReadStates } from '../readState/records';
import { channelsInTreeOrder } from './channelTree';
import { participantFromService, type VoiceParticipant } from '../calls/participant';
import { useReadStateStore } from '../readState/readStateStore';
import { voicePresence } from '../calls/voiceEngine';
import {
  readCategories,
  readChannels,
  readCommands,
  readMemberDirectoryPage,
  readMembers,
  readRoles,
  readServer,
  type Channel,
} from './records';
import { firstTextChannelId, useServerStore } from './serverStore';

function voiceParticipantsByChannel(raw: unknown): Record<string, VoiceParticipant[]> {
  const out: Record<string, VoiceParticipant[]> = {};
  if (!Array.isArray(raw)) return out;
  for (const entry of raw as VoiceStateEntry[]) {
    const channelId = isFields(entry) ? idText(entry.channelId) : undefined;
    if (!channelId || !Array.isArray(entry.participants)) continue;
    out[channelId] = entry.participants.flatMap((p) => {
      const userId = isFields(p) ? idText(p.userId) : undefined;
      return userId ? [participantFromService({ userId, displayName: textOr(p.displayName), avatarUrl: textOrNull(p.avatarUrl) })] : [];
    });
  }
  return out;
}

const idsOfType = (channels: readonly Channel[], type: Channel['type']) =>
  channels.filter((channel) => channel.type === type).map((channel) => channel.id);

/** The nine answers of a server's structure, as the service sent them. */
type SnapshotAnswers = [unknown, unknown, unknown, unknown, unknown, unknown, unknown, unknown, unknown];

/** A snapshot requested ahead of its load, and when. */
interface EarlySnapshot {
  at: number;
  answers: Promise<SnapshotAnswers>;
}

/** An early snapshot older than this is not used: its server is loaded afresh. */
export const EARLY_SNAPSHOT_MS = 10_000;

const earlySnapshots = new Map<string, EarlySnapshot>();

/**
 * Sends the nine requests of a server's structure now, for its load to take (once) in a moment: the start-up
 * asks for the first server's while the rest of the boot is under way. Resolves with the server's channels
 * in tree order as soon as its categories and channels are in (the first text channel is known then), and
 * rejects when either fails; nothing is stored.
 */
export function prefetchServerSnapshot(serverId: string): Promise<Channel[]> {
  const request = requestSnapshot(serverId);
  // Its failure reaches the load that takes it; until then it is not an unhandled one.
  request.answers.catch(() => undefined);
  earlySnapshots.set(serverId, { at: Date.now(), answers: request.answers });
  return Promise.all([request.categories, request.channels]).then(([categories, channels]) =>
    channelsInTreeOrder(readCategories(categories, serverId), readChannels(channels, serverId)),
  );
}

/** Forgets snapshots requested ahead (sign-out). */
export function forgetEarlySnapshots(): void {
  earlySnapshots.clear();
}

/** The nine requests of a server's structure, sent now; the categories and channels also on their own. */
function requestSnapshot(serverId: string): {
  answers: Promise<SnapshotAnswers>;
  categories: Promise<unknown>;
  channels: Promise<unknown>;
} {
  const categories = serverApi.getChannelCategories<unknown>(serverId);
  const channels = serverApi.getChannels<unknown>(serverId);
  const answers = Promise.all([
    serverApi.getServer<unknown>(serverId),
    categories,
    channels,
    serverApi.getMembers<unknown>(serverId),
    serverApi.getMemberDirectoryPage<unknown>(serverId),
    serverApi.getChannelReadStates<unknown>(serverId),
    serverApi.getRoles<unknown>(serverId),
    serverApi.getCommands<unknown>(serverId),
    serverApi.getVoiceState(serverId),
  ]);
  return { answers, categories, channels };
}

/** The early snapshot of the server when one is fresh (taken once), else the requests sent now. */
function snapshotAnswers(serverId: string): Promise<SnapshotAnswers> {
  const early = earlySnapshots.get(serverId);
  earlySnapshots.delete(serverId);
  if (early && Date.now() - early.at < EARLY_SNAPSHOT_MS) return early.answers;
  return requestSnapshot(serverId).answers;
}

/**
 * Loads a server's structure with nine requests at once (or takes those `prefetchServerSnapshot` sent) and
 * stores it only when all succeed; a failure reaches the caller with nothing stored. Resolves with the
 * server's channels.
 */
export async function loadServerSnapshot(serverId: string): Promise<Channel[]> {
  const [server, categories, channels, members, directory, readStates, roles, commands, voiceState] = await snapshotAnswers(serverId);
  const store = useServerStore.getState();
  const readServerRecord = readServer(server);
  if (readServerRecord) store.updateServer(readServerRecord);
  // Stored in the order the channel tree shows them, so "the first text channel" is the topmost one.
  const categoryList = readCategories(categories, serverId);
  const channelList = channelsInTreeOrder(categoryList, readChannels(channels, serverId));
  store.setCategories(serverId, categoryList);
  store.setChannels(serverId, channelList);
  store.setMembers(serverId, readMembers(members));
  store.setMemberDirectoryPage(serverId, readMemberDirectoryPage(directory));
  store.setRoles(serverId, readRoles(roles));
  store.setCommands(serverId, readCommands(commands));
  useReadStateStore.getState().setServerSnapshots(idsOfType(channelList, 'text'), readReadStates(readStates));
  voicePresence().setChannelParticipantsSnapshot(idsOfType(channelList, 'voice'), voiceParticipantsByChannel(voiceState));
  return channelList;
}

/**
 * Makes the active ids fit the server's loaded channels: the active text channel becomes the first text
 * channel when it is not one of them; an active channel that no longer exists does too. With `repairUnset`
 * an unset active channel is repaired as well (opening a server from the navigation).
 */
export function repairActiveChannels(channels: readonly Channel[], repairUnset: boolean): void {
  const store = useServerStore.getState();
  const first = firstTextChannelId(channels);
  const textIds = new Set(idsOfType(channels, 'text'));
  if (!store.activeTextChannelId || !textIds.has(store.activeTextChannelId)) store.setActiveTextChannel(first);
  const active = store.activeChannelId;
  if (active ? !channels.some((channel) => channel.id === active) : repairUnset) store.setActiveChannel(first);
}

/**
 * Reloads a server after a hub event changed its layout, roles, members or settings. Failures are logged and
 * otherwise ignored: the store keeps what it had.
 */
export async function reloadServer(serverId: string): Promise<void> {
  const known = () => useServerStore.getState().servers.some((server) => server.id === serverId);
  // A server that left the list meanwhile (removed, left) is not brought back by a late event.
  if (!known()) return;
  // A change since: what was asked for ahead of it is out of date.
  earlySnapshots.delete(serverId);
  try {
    const channels = await loadServerSnapshot(serverId);
    if (useServerStore.getState().activeServerId === serverId) repairActiveChannels(channels, false);
  } catch (error) {
    warnFailure(`[servers] reload of ${serverId} failed`, error);
  }
}

/** Loads the next directory page after the stored cursor; nothing when a page is loading or none is left. */
export async function loadMoreMembers(serverId: string): Promise<void> {
  const state = useServerStore.getState().memberDirectoryState[serverId];
  if (!state || state.loading || !state.nextCursor) return;
  const store = useServerStore.getState();
  store.setMemberDirectoryLoading(serverId, true);
  try {
    const page = await serverApi.getMemberDirectoryPage<unknown>(serverId, { cursor: state.nextCursor });
    useServerStore.getState().appendMemberDirectoryPage(serverId, readMemberDirectoryPage(page));
  } finally {
    useServerStore.getState().setMemberDirectoryLoading(serverId, false);
  }
}
