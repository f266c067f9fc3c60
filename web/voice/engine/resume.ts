// The voice resume record: the session to rejoin after a reload of this window, kept in session storage.
import { VOICE_RESUME_KEY } from '../../core/session/storage';
import type { VoiceScope } from '../voiceStore';

export interface VoiceResumeRecord {
  scope: VoiceScope;
  roomId: string;
  serverId: string | null;
}

const nonEmpty = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

/** The record read from a stored text; null when it is absent or unusable. */
export function parseVoiceResume(text: string | null): VoiceResumeRecord | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { scope, roomId, serverId } = value as Record<string, unknown>;
  if (scope !== 'channel' && scope !== 'conversation') return null;
  if (!nonEmpty(roomId)) return null;
  return { scope, roomId, serverId: nonEmpty(serverId) ? serverId : null };
}

function storage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function readVoiceResume(): VoiceResumeRecord | null {
  try {
    return parseVoiceResume(storage()?.getItem(VOICE_RESUME_KEY) ?? null);
  } catch {
    return null;
  }
}

export function writeVoiceResume(record: VoiceResumeRecord): void {
  try {
    storage()?.setItem(VOICE_RESUME_KEY, JSON.stringify(record));
  } catch {
    /* a full or blocked storage only loses the resume */
  }
}

export function removeVoiceResume(): void {
  try {
    storage()?.removeItem(VOICE_RESUME_KEY);
  } catch {
    /* as above */
  }
}
