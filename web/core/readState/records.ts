// The read state of a text channel as the service reports it, and its reader. A snapshot without its
// channel id is logged under "[readState]" and left out.
import { idText, numberOr, readList, recordWithId } from '../api/fields';

const AREA = 'readState';

export interface ReadStateSnapshot {
  channelId: string;
  unreadCount: number;
  firstUnreadAt: string | null;
  firstUnreadMessageId: string | null;
  lastReadAt: string | null;
  lastReadMessageId: string | null;
}

export function readReadState(value: unknown): ReadStateSnapshot | null {
  const found = recordWithId(value, AREA, 'a read state', 'channelId');
  if (!found) return null;
  const { fields: raw, id: channelId } = found;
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
