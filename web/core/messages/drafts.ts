// Unsent drafts: per channel and per conversation, what was typed (the encoded text, mentions as tokens) and
// the message being replied to, kept across switches and reloads in local storage and cleared on send. One
// account's drafts at a time: another account signing in starts without them, and signing out forgets them.
// Attachments are not kept.
import { deviceStorage } from '../deviceStorage';
import { readChannelMessage, type ChannelMessage } from './records';

export const DRAFTS_STORAGE_KEY = 'vesmaro.drafts';

/** Where a draft belongs: a channel, a conversation, or a person with whom no conversation exists yet. */
export type DraftScope = `channel:${string}` | `conversation:${string}` | `contact:${string}`;

export interface SavedDraft {
  text: string;
  replyTo: ChannelMessage | null;
}

interface Stored {
  userId: string;
  drafts: Record<string, { text?: unknown; replyTo?: unknown }>;
}

let memory: Stored | null = null;

function load(userId: string): Stored {
  if (memory?.userId === userId) return memory;
  let stored: Stored = { userId, drafts: {} };
  try {
    const raw = deviceStorage()?.getItem(DRAFTS_STORAGE_KEY);
    const parsed = raw ? (JSON.parse(raw) as Partial<Stored>) : null;
    if (parsed && parsed.userId === userId && parsed.drafts && typeof parsed.drafts === 'object')
      stored = { userId, drafts: parsed.drafts };
  } catch {
    // an unreadable item starts empty
  }
  memory = stored;
  return stored;
}

function save(stored: Stored): void {
  memory = stored;
  try {
    deviceStorage()?.setItem(DRAFTS_STORAGE_KEY, JSON.stringify(stored));
  } catch {
    // without usable storage drafts live for this page only
  }
}

/** The saved draft of a scope, or null. */
export function readDraft(userId: string | null, scope: DraftScope): SavedDraft | null {
  if (!userId) return null;
  const entry = load(userId).drafts[scope];
  if (!entry) return null;
  const text = typeof entry.text === 'string' ? entry.text : '';
  const channelId = scope.startsWith('channel:') ? scope.slice('channel:'.length) : '';
  const replyTo = entry.replyTo && channelId ? readChannelMessage(entry.replyTo, channelId) : null;
  return text || replyTo ? { text, replyTo } : null;
}

/** Keeps what the scope holds now; an empty text without a reply removes the draft. */
export function writeDraft(userId: string | null, scope: DraftScope, draft: SavedDraft): void {
  if (!userId) return;
  const stored = load(userId);
  const empty = draft.text.trim() === '' && !draft.replyTo;
  const current = stored.drafts[scope];
  if (empty && !current) return;
  const drafts = { ...stored.drafts };
  if (empty) delete drafts[scope];
  else drafts[scope] = { text: draft.text, replyTo: draft.replyTo ?? undefined };
  save({ userId, drafts });
}

export function clearDraft(userId: string | null, scope: DraftScope): void {
  writeDraft(userId, scope, { text: '', replyTo: null });
}

/** Sign-out: every kept draft goes. */
export function forgetDrafts(): void {
  memory = null;
  try {
    deviceStorage()?.removeItem(DRAFTS_STORAGE_KEY);
  } catch {
    // nothing kept
  }
}
