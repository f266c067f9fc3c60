// The voice session recorded in the window's session storage, so that a reload of the same window rejoins
// it. Reading is strict: anything but a well-formed record reads as nothing. Writing and removing ignore
// storage errors (a full or disabled storage only loses the resume).
import type { VoiceResume } from '../core/calls/voiceEngine';
import { VOICE_RESUME_KEY } from '../core/session/storage';

const nonEmpty = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

export function readVoiceResume(): VoiceResume | null {
  let raw: string | null;
  try {
    raw = sessionStorage.getItem(VOICE_RESUME_KEY);
  } catch {
    return null;
  }
  if (raw === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null) return null;
  const { scope, roomId, serverId } = parsed as Record<string, unknown>;
  if ((scope !== 'channel' && scope !== 'conversation') || !nonEmpty(roomId)) return null;
  return { scope, roomId, serverId: nonEmpty(serverId) ? serverId : null };
}

export function writeVoiceResume(resume: VoiceResume): void {
  try {
    sessionStorage.setItem(VOICE_RESUME_KEY, JSON.stringify(resume));
  } catch {
    // Only the resume after a reload is lost.
  }
}

export function removeVoiceResume(): void {
  try {
    sessionStorage.removeItem(VOICE_RESUME_KEY);
  } catch {
    // Nothing to undo.
  }
}
