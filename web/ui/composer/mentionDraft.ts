// The text of a composer or editor with its mentions. The text area shows a mention as "@" and a label; the
// draft remembers where each one lies, so that sending writes the mention token instead of the label. A
// mention that is partly deleted or typed into stops being one and its characters become plain text.
import { roleMentionToken, splitMentions, lookUpMention, userMentionToken, type MentionDirectory } from '../timeline/mentionTokens';

export interface MentionRange {
  id: string;
  type: 'user' | 'role';
  label: string;
  start: number;
  end: number;
}

export interface Draft {
  text: string;
  mentions: MentionRange[];
}

export const EMPTY_DRAFT: Draft = { text: '', mentions: [] };

const tokenOf = (mention: MentionRange) => (mention.type === 'user' ? userMentionToken(mention.id) : roleMentionToken(mention.id));

/** The text with each mention replaced by its token; ranges that overlap an earlier one or run past the end are skipped. */
export function encodeDraft({ text, mentions }: Draft): string {
  const ordered = [...mentions].sort((a, b) => a.start - b.start);
  let out = '';
  let index = 0;
  for (const mention of ordered) {
    if (mention.start < index || mention.end > text.length || mention.end <= mention.start) continue;
    out += text.slice(index, mention.start) + tokenOf(mention);
    index = mention.end;
  }
  return out + text.slice(index);
}

/** A draft from stored content: tokens shown as "@" + label, with their ranges. */
export function decodeContent(content: string, directory: MentionDirectory): Draft {
  let text = '';
  const mentions: MentionRange[] = [];
  for (const segment of splitMentions(content)) {
    if (segment.kind === 'text') {
      text += segment.text;
      continue;
    }
    const { label } = lookUpMention(segment, directory);
    const start = text.length;
    text += `@${label}`;
    mentions.push({ id: segment.id, type: segment.kind, label, start, end: text.length });
  }
  return { text, mentions };
}

/**
 * Carries the mentions over a change of the text: the common start and end of the two texts are found;
 * mentions wholly inside the start stay, those wholly inside the end move with it, all others are dropped.
 */
export function carryMentions(before: string, after: string, mentions: readonly MentionRange[]): MentionRange[] {
  if (before === after) return [...mentions];
  const limit = Math.min(before.length, after.length);
  let prefix = 0;
  while (prefix < limit && before[prefix] === after[prefix]) prefix++;
  let suffix = 0;
  while (suffix < limit - prefix && before[before.length - 1 - suffix] === after[after.length - 1 - suffix]) suffix++;
  const shift = after.length - before.length;
  const tailStart = before.length - suffix;
  const out: MentionRange[] = [];
  for (const mention of mentions) {
    if (mention.end <= prefix) out.push(mention);
    else if (mention.start >= tailStart) out.push({ ...mention, start: mention.start + shift, end: mention.end + shift });
  }
  return out;
}

export interface MentionQuery {
  /** Index of the "@". */
  start: number;
  /** What follows the "@" up to the caret. */
  query: string;
}

const QUERY = /(?:^|[\s([{])@([^\s@]*)$/;

/** The mention being typed at the caret: an "@" at the start or after white space, "(", "[" or "{". */
export function mentionQueryAt(text: string, caret: number): MentionQuery | null {
  if (caret < 0) return null;
  const before = text.slice(0, caret);
  const match = QUERY.exec(before);
  if (!match) return null;
  return { start: caret - match[1].length - 1, query: match[1] };
}

export interface MentionChoice {
  id: string;
  type: 'user' | 'role';
  label: string;
}

/** Replaces the typed "@query" with "@label " and records the mention; gives the new draft and caret. */
export function applyMention(draft: Draft, at: MentionQuery, caret: number, choice: MentionChoice): { draft: Draft; caret: number } {
  const inserted = `@${choice.label} `;
  const text = draft.text.slice(0, at.start) + inserted + draft.text.slice(caret);
  const shift = inserted.length - (caret - at.start);
  const mentions: MentionRange[] = [];
  for (const mention of draft.mentions) {
    if (mention.end <= at.start) mentions.push(mention);
    else if (mention.start >= caret) mentions.push({ ...mention, start: mention.start + shift, end: mention.end + shift });
  }
  const end = at.start + 1 + choice.label.length;
  mentions.push({ id: choice.id, type: choice.type, label: choice.label, start: at.start, end });
  mentions.sort((a, b) => a.start - b.start);
  return { draft: { text, mentions }, caret: end + 1 };
}
