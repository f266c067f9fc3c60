// The requests a signed-in workspace boots with, which start-up sends as soon as it has read the stored session
// rather than when the workspace page first renders (or, in the desktop app, once the start-up update check
// is done): the server list, the notification center, the social overview and the conversation list. Unless a
// voice session is to be resumed (it opens a server of its own), the first server's structure is asked for the
// moment the list is in, and the newest messages of that server's topmost text channel the moment its
// channels are in, without waiting for the rest. The boot takes the four answers once and applies them in its
// own order; the structure and the messages are taken by the loads that store them (`loadServerSnapshot`,
// `loadChannelHistory`).
import { conversationApi } from '../api/modules/conversations';
import { friendsApi } from '../api/modules/friends';
import { notificationApi, type NotificationCenter } from '../api/modules/notifications';
import { serverApi } from '../api/modules/servers';
import { voiceEngine } from '../calls/voiceEngine';
import { warnFailure } from '../diagnostics';
import { loadChannelHistory } from '../messages/channelHistory';
import { readServers, type Server } from '../servers/records';
import { prefetchServerSnapshot } from '../servers/serverLoad';
import { firstTextChannelId } from '../servers/serverStore';

export interface BootRequests {
  servers: Promise<Server[]>;
  center: Promise<NotificationCenter>;
  /** The social overview as the service sent it. */
  overview: Promise<unknown>;
  /** The conversation summaries as the service sent them. */
  conversations: Promise<unknown>;
}

/** Requests sent ahead that are older than this are not used: the boot asks again. */
export const EARLY_BOOT_MS = 10_000;

let early: { at: number; requests: BootRequests } | null = null;

/** Whether a voice session recorded before a reload waits to be resumed (it decides which server opens). */
function resumesVoice(): boolean {
  try {
    return voiceEngine().readVoiceResume() !== null;
  } catch {
    return true;
  }
}

/** The first server's structure, then its topmost text channel's newest messages, each as soon as it can be. */
function prefetchFirstServer(servers: readonly Server[]): void {
  const first = servers[0];
  if (!first) return;
  prefetchServerSnapshot(first.id).then(
    (channels) => {
      const channelId = firstTextChannelId(channels);
      if (channelId)
        void loadChannelHistory(channelId).catch((error: unknown) => warnFailure('[app] loading the first messages failed', error));
    },
    // The server's load that takes the snapshot reports it.
    () => undefined,
  );
}

/** Sends the boot's requests now (and the first server's, see above). */
export function requestBoot(): BootRequests {
  const servers = serverApi.getAll<unknown>().then(readServers);
  const requests: BootRequests = {
    servers,
    center: notificationApi.getCenter(),
    overview: friendsApi.getOverview<unknown>(),
    conversations: conversationApi.getAll<unknown>(),
  };
  // Failures reach the boot that takes them; until then they are not unhandled ones.
  for (const request of Object.values(requests) as Promise<unknown>[]) request.catch(() => undefined);
  if (!resumesVoice()) servers.then(prefetchFirstServer, () => undefined);
  return requests;
}

/** Start-up with a stored session: the boot's requests go out now, for the workspace page to take. */
export function startBootRequests(): void {
  early = { at: Date.now(), requests: requestBoot() };
}

/** The requests sent ahead when they are fresh (once), else new ones. */
export function takeBootRequests(): BootRequests {
  const taken = early;
  early = null;
  return taken && Date.now() - taken.at < EARLY_BOOT_MS ? taken.requests : requestBoot();
}

/** Sign-out: requests sent ahead for the session that ended are not used. */
export function forgetBootRequests(): void {
  early = null;
}
