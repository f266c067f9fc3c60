// The voice engine as everybody else sees it: the operations that join and leave voice sessions, mute,
// deafen, key push-to-talk and share the screen, plus the voice store's presence lists that server loads and
// realtime events write. Declared here so core, the views, web/voice and web/desktop can all name it; the
// engine itself lives in web/voice and is installed once by the start-up module (`installVoiceEngine`).
import { describeError } from '../api/errors';
import type { VoiceParticipant } from '../calls/participant';

/** The voice session recorded before a reload (session storage "vesmaro.voice.resume"). */
export interface VoiceResume {
  scope: 'channel' | 'conversation';
  /** The voice channel or the conversation. */
  roomId: string;
  /** The server of the channel; null for a conversation call (and for a channel whose server was unknown). */
  serverId: string | null;
}

/**
 * The voice engine's operations. `Room` is the engine's own room handle: only `stopScreenShare` and
 * `syncScreenShares` take one, and callers outside web/voice leave it out.
 */
export interface VoiceEngine<Room extends object = object> {
  /** Leaves the current session first; never fails except when that leave fails (a failed join is shown by the engine). */
  joinVoiceChannel(channelId: string): Promise<void>;
  joinConversationVoice(conversationId: string): Promise<void>;
  leaveActiveVoiceSession(): Promise<void>;
  /** The same as `leaveActiveVoiceSession`. */
  leaveVoiceChannel(): Promise<void>;
  /** The same as `leaveActiveVoiceSession`. */
  leaveConversationVoice(): Promise<void>;
  /** Rings the other members of the conversation; fails with the service's error. */
  pingConversationVoice(conversationId: string): Promise<void>;
  /** Fetches who is in the conversation's call; never fails (a failed fetch lists nobody). */
  refreshConversationVoiceParticipants(conversationId: string): Promise<void>;
  /** After the user's own server mute changed (the member record already says so). */
  syncServerVoiceMuteState(serverId: string, isMuted: boolean): Promise<void>;
  toggleDeafen(): Promise<void>;
  toggleMute(): Promise<void>;
  /** The push-to-talk shortcut was pressed or released. */
  setPushToTalkActive(pressed: boolean): Promise<void>;
  /** The session recorded before a reload, or null. */
  readVoiceResume(): VoiceResume | null;
  /** Reports problems by toast only. */
  startScreenShare(silent?: boolean): Promise<void>;
  /** Without a room: the current one. Never fails. */
  stopScreenShare(room?: Room, silent?: boolean): Promise<void>;
  /** Stops silently, then starts silently (a new source). */
  restartScreenShare(): Promise<void>;
  /** Rebuilds the screen share list of the room and the participants' share flags. */
  syncScreenShares(room: Room): void;
}

/**
 * The part of the voice store that core reads and writes, under the store's own names: the session's scope
 * and the presence lists.
 */
export interface VoicePresence {
  readonly activeScope: 'channel' | 'conversation' | null;
  readonly activeChannelId: string | null;
  readonly activeConversationId: string | null;
  setChannelParticipantsSnapshot(channelIds: string[], byChannel: Record<string, VoiceParticipant[]>): void;
  setConversationParticipantsSnapshot(conversationIds: string[], byConversation: Record<string, VoiceParticipant[]>): void;
  upsertChannelParticipant(channelId: string, participant: VoiceParticipant): void;
  removeChannelParticipant(channelId: string, userId: string): void;
  upsertConversationParticipant(conversationId: string, participant: VoiceParticipant): void;
  removeConversationParticipant(conversationId: string, userId: string): void;
  addParticipant(participant: VoiceParticipant): void;
  removeParticipant(userId: string): void;
  updateUserProfile(userId: string, changes: { displayName?: string; avatarUrl?: string | null }): void;
}

/** What start-up installs: the engine and a reader of the voice store's current state. */
export interface VoiceInstallation {
  engine: VoiceEngine;
  presence: () => VoicePresence;
}

/** A join or other voice request the installed engine cannot serve; its message is a dictionary text. */
export class VoiceUnavailableError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'VoiceUnavailableError';
  }
}

/** The text to show for a failed voice request: the engine's own text, else the service's error or the fallback. */
export function describeVoiceFailure(error: unknown, fallbackKey: string): string {
  return error instanceof VoiceUnavailableError ? error.message : describeError(error, fallbackKey);
}

const notInstalled = (what: string) => new Error(`[voice] ${what} before the voice engine was installed`);

// Before start-up installed the engine (a test that never starts the app and installs none) every operation
// fails loudly: asynchronous ones reject, the others throw.
const NOT_INSTALLED: VoiceInstallation = {
  engine: new Proxy({} as VoiceEngine, {
    get: (_target, name) => {
      const what = String(name);
      if (what === 'readVoiceResume' || what === 'syncScreenShares') {
        return () => {
          throw notInstalled(what);
        };
      }
      return () => Promise.reject(notInstalled(what));
    },
  }),
  presence: () => {
    throw notInstalled('reading the voice presence');
  },
};

let installed: VoiceInstallation = NOT_INSTALLED;

/** Installs the voice engine and the voice store's presence (replacing any before); returns the uninstall. */
export function installVoiceEngine(next: VoiceInstallation): () => void {
  installed = next;
  return () => {
    if (installed === next) installed = NOT_INSTALLED;
  };
}

/** The installed voice engine. */
export function voiceEngine(): VoiceEngine {
  return installed.engine;
}

/** The voice store's session and presence lists as they are now. */
export function voicePresence(): VoicePresence {
  return installed.presence();
}
