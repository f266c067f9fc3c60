// The voice engine's pure rules: whether the microphone should send, how loud a person plays, what a
// grant allows. Each takes its inputs as plain values so that it can be read (and tested) on its own.
import type { VoiceJoinGrant } from '../../core/api/records';
import type { RoomConnectionQuality } from '../room/room';
import type { ConnectionQuality, VoiceScope } from '../voiceStore';

export interface MicrophoneInputs {
  deafened: boolean;
  manualMute: boolean;
  serverMuted: boolean;
  pushToTalkMode: boolean;
  pushToTalkPressed: boolean;
}

/**
 * Whether the microphone should send: never while deafened, muted by the user or by the server; in
 * push-to-talk mode only while the key is held; otherwise always.
 */
export function desiredMicrophoneEnabled(inputs: MicrophoneInputs): boolean {
  if (inputs.deafened || inputs.manualMute || inputs.serverMuted) return false;
  return inputs.pushToTalkMode ? inputs.pushToTalkPressed : true;
}

export interface VolumeInputs {
  /** The server of the active voice channel; null in a conversation call or when unknown. */
  serverId: string | null;
  userId: string;
  localMutedUsersByServer: Readonly<Record<string, readonly string[]>>;
  memberVolumesByServer: Readonly<Record<string, Readonly<Record<string, number>>>>;
  /** The output volume preference, 0 to 100. */
  outputVolume: number;
}

/**
 * The playback gain of one person, 0 to 2: silent when locally muted in that server, else the member volume
 * of that server (default 100 %) — 100 % everywhere outside a server — times the output volume.
 */
export function playbackVolume(inputs: VolumeInputs): number {
  const output = clampPercent(inputs.outputVolume, 100) / 100;
  if (!inputs.serverId) return output;
  if (inputs.localMutedUsersByServer[inputs.serverId]?.includes(inputs.userId)) return 0;
  const member = inputs.memberVolumesByServer[inputs.serverId]?.[inputs.userId];
  return (clampPercent(member ?? 100, 200) / 100) * output;
}

function clampPercent(value: number, max: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 100;
  return Math.min(max, Math.max(0, value));
}

export function mapConnectionQuality(quality: RoomConnectionQuality | string | null | undefined): ConnectionQuality {
  return quality === 'excellent' || quality === 'good' || quality === 'poor' || quality === 'lost' ? quality : 'unknown';
}

/** What a grant allows, with the defaults of absent fields: speaking yes; sharing yes in channels only. */
export function grantCapabilities(grant: Pick<VoiceJoinGrant, 'canPublishMicrophone' | 'canShareScreen'>, scope: VoiceScope) {
  return {
    canPublishMicrophone: typeof grant.canPublishMicrophone === 'boolean' ? grant.canPublishMicrophone : true,
    canShareScreen: typeof grant.canShareScreen === 'boolean' ? grant.canShareScreen : scope === 'channel',
  };
}

/**
 * Why a grant cannot be used, or null: a room URL must be a ws(s) or http(s) address and the token a
 * non-empty text. Checked before anything is built so that a broken grant fails with the join text.
 */
export function grantProblem(grant: unknown): string | null {
  if (typeof grant !== 'object' || grant === null) return 'the join answer is not a grant';
  const { url, token } = grant as { url?: unknown; token?: unknown };
  if (typeof token !== 'string' || token.trim() === '') return 'the grant has no token';
  if (typeof url !== 'string') return 'the grant has no room address';
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return 'the room address of the grant is not an address';
  }
  if (!['ws:', 'wss:', 'http:', 'https:'].includes(parsed.protocol)) return `the room address uses ${parsed.protocol}`;
  return null;
}
