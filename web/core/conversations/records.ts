// Conversation summaries (direct and group conversations) and their reader. A summary without its id or
// with an unknown type is logged under "[conversations]" and left out.
import { idText, isFields, readList, recordWithId, skipped, textOr, textOrNull } from '../api/fields';
import { readConversationMessage, type ConversationMessage } from '../messages/records';
import { normalizePresence, type Presence } from '../presence/values';

const AREA = 'conversations';

export interface ConversationMember {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: Presence;
}

export interface ConversationSummary {
  id: string;
  type: 'direct' | 'group';
  name: string | null;
  members: ConversationMember[];
  lastMessage: ConversationMessage | null;
  lastMessageAt: string | null;
  updatedAt: string;
}

function readMember(raw: unknown): ConversationMember | null {
  const found = recordWithId(raw, AREA, 'a conversation member', 'userId');
  if (!found) return null;
  const { fields: f, id: userId } = found;
  return {
    userId,
    username: textOr(f.username),
    displayName: textOr(f.displayName),
    avatarUrl: textOrNull(f.avatarUrl),
    status: normalizePresence(f.status),
  };
}

export function readConversationSummary(value: unknown): ConversationSummary | null {
  const found = recordWithId(value, AREA, 'a conversation');
  if (!found) return null;
  const { fields: raw, id } = found;
  if (raw.type !== 'direct' && raw.type !== 'group') return skipped(AREA, `conversation ${id}`, `unknown type ${JSON.stringify(raw.type)}`);
  return {
    id,
    type: raw.type,
    name: idText(raw.name) ?? null,
    members: readList(raw.members, readMember, AREA, 'conversation member'),
    lastMessage: isFields(raw.lastMessage) ? readConversationMessage(raw.lastMessage, id) : null,
    lastMessageAt: textOrNull(raw.lastMessageAt),
    updatedAt: textOr(raw.updatedAt),
  };
}

export const readConversationSummaries = (raw: unknown): ConversationSummary[] =>
  readList(raw, readConversationSummary, AREA, 'conversation');

/** Newest first by the last message's time, else the last change. */
export function sortConversations(summaries: readonly ConversationSummary[]): ConversationSummary[] {
  const time = (summary: ConversationSummary) => {
    const ms = Date.parse(summary.lastMessageAt ?? summary.updatedAt);
    return Number.isNaN(ms) ? 0 : ms;
  };
  return [...summaries].sort((a, b) => time(b) - time(a));
}
