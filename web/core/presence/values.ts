// The four presence values and the readers every part of the front end shares (the session's user
// record, the presence store, other users' statuses, the tray's choices).

export type Presence = 'online' | 'idle' | 'dnd' | 'offline';

export const PRESENCE_VALUES: readonly Presence[] = ['online', 'idle', 'dnd', 'offline'];

export function isPresence(value: unknown): value is Presence {
  return typeof value === 'string' && (PRESENCE_VALUES as readonly string[]).includes(value);
}

/** A status before it is shown or kept: anything unknown is offline. */
export function normalizePresence(value: unknown): Presence {
  return isPresence(value) ? value : 'offline';
}
