import { readConversationSummary } from '../conversations/records';
import { useConversationStore } from '../conversations/conversationStore';
import { restBase } from '../config';
import { path } from '../api/request';
import { authorizedFetch } from '../session/session';
import { readSocialOverview } from '../social/records';
import { useSocialStore } from '../social/socialStore';

// Reloads that hub events start. A failure (no token, no answer, a failing status, an unreadable body)
// leaves the stores as they were.

async function getJson(address: string): Promise<unknown> {
  try {
    const response = await authorizedFetch(address, { headers: { 'Content-Type': 'application/json' } });
    if (!response || !response.ok) return undefined;
    return await response.json();
  } catch {
    return undefined;
  }
}

export async function reloadFriendsOverview(): Promise<void> {
  const answer = await getJson(`${restBase()}/friends`);
  if (answer !== undefined) useSocialStore.getState().applyOverview(readSocialOverview(answer));
}

export async function reloadConversationSummary(conversationId: string): Promise<void> {
  const answer = await getJson(restBase() + path`/conversations/${conversationId}`);
  const summary = answer === undefined ? null : readConversationSummary(answer);
  if (summary) useConversationStore.getState().upsertConversationSummary(summary);
}
