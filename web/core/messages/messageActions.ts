// What a user does to a message that exists, besides reacting: pin and unpin, delete and report. The store
// changes only after the service agreed; failures reach the caller (a report already made is an outcome).
import { conversationApi } from '../api/modules/conversations';
import { messageApi } from '../api/modules/messages';
import { errorStatus } from '../api/errors';
import { selectMessage, useChannelMessageStore } from './channelMessageStore';
import { readChannelMessage } from './records';

/** The longest report reason the service takes. */
export const REPORT_REASON_MAX = 500;

/** Pins or unpins; the answered message replaces the stored one, or the stored one is marked when none came. */
export async function setPinned(channelId: string, messageId: string, pinned: boolean, now: () => Date = () => new Date()): Promise<void> {
  const answer = pinned ? await messageApi.pin<unknown>(channelId, messageId) : await messageApi.unpin<unknown>(channelId, messageId);
  const store = useChannelMessageStore.getState();
  const answered = answer ? readChannelMessage(answer, channelId) : null;
  if (answered && answered.id === messageId) {
    store.updateMessage(answered);
    return;
  }
  const stored = selectMessage(store, channelId, messageId);
  if (stored) store.updateMessage({ ...stored, pinnedAt: pinned ? now().toISOString() : null });
}

export async function deleteChannelMessage(channelId: string, messageId: string): Promise<void> {
  await messageApi.delete(channelId, messageId);
  useChannelMessageStore.getState().deleteMessage(channelId, messageId);
}

export type ReportPlace = { channelId: string } | { conversationId: string };

/** The reason as sent: trimmed, or null when nothing is left. */
export function reportReason(text: string): string | null {
  const trimmed = text.trim();
  return trimmed ? trimmed : null;
}

/** Reports a message; "already" when the user had reported it before (status 409). */
export async function reportMessage(place: ReportPlace, messageId: string, reasonText: string): Promise<'sent' | 'already'> {
  const reason = reportReason(reasonText);
  try {
    if ('channelId' in place) await messageApi.report(place.channelId, messageId, reason);
    else await conversationApi.reportMessage(place.conversationId, messageId, reason);
    return 'sent';
  } catch (err) {
    if (errorStatus(err) === 409) return 'already';
    throw err;
  }
}
