// The unread line of an open channel. Reading the channel clears its markers in the read-state store at once
// (local first), which would take the marks away before anyone saw them; the timeline holds the last markers
// it saw for as long as it shows the channel, and follows the store whenever it names new ones.
import { useRef } from 'react';
import { useReadStateStore } from '../../core/readState/readStateStore';

export interface HeldMarkers {
  channelId: string;
  firstUnreadMessageId: string | null;
  firstUnreadAt: string | null;
}

/** The markers to draw: the store's when it has any, else the ones held for the same channel. */
export function holdMarkers(held: HeldMarkers | null, current: HeldMarkers): HeldMarkers {
  if (current.firstUnreadMessageId || current.firstUnreadAt) return current;
  return held && held.channelId === current.channelId ? held : current;
}

export function useHeldUnreadMarkers(channelId: string): HeldMarkers {
  const firstUnreadMessageId = useReadStateStore((state) => state.firstUnreadMessageId.get(channelId) ?? null);
  const firstUnreadAt = useReadStateStore((state) => state.firstUnreadAt.get(channelId) ?? null);
  const held = useRef<HeldMarkers | null>(null);
  const next = holdMarkers(held.current, { channelId, firstUnreadMessageId, firstUnreadAt });
  held.current = next;
  return next;
}
