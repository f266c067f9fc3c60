// The read state of a text channel as the service reports it, and its reader. A snapshot without its
// channel id is logged under "[readState]" and left out.
import { idText, isFields, numberOr, readList, skipped } from '../api/fields';

const AREA = 'readState';

export interface ReadStateSnapshot {
  channelId: string;
  unreadCount: number;
  firstUnreadAt: string | null;
  firstUnreadMessageId: string | null;
  lastReadAt: string | null;
  lastReadMessageId: string | null;
}

export function readReadState(raw: unknown): ReadStateSnapshot | null {
  if (!isFields(raw)) return skipped(AREA, 'a read state', 'not a record');
  const channelId = idText(raw.channelId);
  if (!channelId) return skipped(AREA, 'a read state', 'no channelId');
  return {
    channelId,
    unreadCount: numberOr(raw.unreadCount),
    firstUnreadAt: idText(raw.firstUnreadAt) ?? null,
    firstUnreadMessageId: idText(raw.firstUnreadMessageId) ?? null,
    lastReadAt: idText(raw.lastReadAt) ?? null,
    lastReadMessageId: idText(raw.lastReadMessageId) ?? null,
  };
}

export const readReadStates = (raw: unknown): ReadStateSnapshot[] => readList(raw, readReadState, AREA, 'read state');
