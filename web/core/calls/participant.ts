// A person in a voice room. The voice store (web/voice) keeps these records; server loads and realtime events
// build them from what the service announces, which never says who is muted, speaking or sharing.

export interface VoiceParticipant {
  userId: string;
  /** Name shown; the user id where the source has none. */
  displayName: string;
  avatarUrl: string | null;
  isMuted: boolean;
  isSpeaking: boolean;
  isScreenSharing: boolean;
  /** Surface label of the person's screen share ("Window", ...), or null. */
  screenShareLabel: string | null;
}

/** A participant as the service announces it (join results, realtime events, snapshots): all flags off. */
export function participantFromService(entry: {
  userId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
}): VoiceParticipant {
  return {
    userId: entry.userId,
    displayName: entry.displayName || entry.userId,
    avatarUrl: entry.avatarUrl ?? null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}
