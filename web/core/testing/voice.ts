// A voice engine and voice store stand-in for core tests: it records every call by its operation's name and
// serves a session the test sets. Joins and the rest resolve unless the test replaces them.
import { vi } from 'vitest';
import { installVoiceEngine, type VoiceEngine, type VoicePresence } from '../calls/voiceEngine';

export interface RecordedVoice {
  /** Every call as [name, ...arguments], engine and presence alike, in order. */
  calls: unknown[][];
  /** The session the presence reports. */
  session: Pick<VoicePresence, 'activeScope' | 'activeChannelId' | 'activeConversationId'>;
  engine: { [Name in keyof VoiceEngine]: ReturnType<typeof vi.fn> };
  /** Removes the installation again. */
  uninstall: () => void;
}

const ENGINE_OPERATIONS = [
  'joinVoiceChannel',
  'joinConversationVoice',
  'leaveActiveVoiceSession',
  'leaveVoiceChannel',
  'leaveConversationVoice',
  'pingConversationVoice',
  'refreshConversationVoiceParticipants',
  'syncServerVoiceMuteState',
  'toggleDeafen',
  'toggleMute',
  'setPushToTalkActive',
  'readVoiceResume',
  'startScreenShare',
  'stopScreenShare',
  'restartScreenShare',
  'syncScreenShares',
] as const satisfies readonly (keyof VoiceEngine)[];

const PRESENCE_WRITES = [
  'setChannelParticipantsSnapshot',
  'setConversationParticipantsSnapshot',
  'upsertChannelParticipant',
  'removeChannelParticipant',
  'upsertConversationParticipant',
  'removeConversationParticipant',
  'addParticipant',
  'removeParticipant',
  'updateUserProfile',
] as const satisfies readonly (keyof VoicePresence)[];

const SYNCHRONOUS = new Set<string>(['readVoiceResume', 'syncScreenShares']);

/** Installs a recording voice engine and presence; call `uninstall` after the test. */
export function installRecordedVoice(): RecordedVoice {
  const calls: unknown[][] = [];
  const session: RecordedVoice['session'] = { activeScope: null, activeChannelId: null, activeConversationId: null };
  const engine = Object.fromEntries(
    ENGINE_OPERATIONS.map((name) => [
      name,
      vi.fn((...args: unknown[]) => {
        calls.push([name, ...args]);
        if (name === 'readVoiceResume') return null;
        return SYNCHRONOUS.has(name) ? undefined : Promise.resolve();
      }),
    ]),
  ) as RecordedVoice['engine'];
  const writes = Object.fromEntries(
    PRESENCE_WRITES.map((name) => [
      name,
      (...args: unknown[]) => {
        calls.push([name, ...args]);
      },
    ]),
  );
  const uninstall = installVoiceEngine({
    engine: engine as unknown as VoiceEngine,
    presence: () => ({ ...session, ...writes }) as VoicePresence,
  });
  return { calls, session, engine, uninstall };
}
