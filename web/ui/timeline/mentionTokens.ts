// Mention tokens inside message content: "<@" + user id + ">" and "<@&" + role id + ">", ids being 36
// hexadecimal digits and hyphens. Shared by the timeline, the composer and the message editor.
import { memberColor, memberName } from '../../core/servers/memberGroups';
import type { Member, Role } from '../../core/servers/records';

export type ContentSegment =
  { kind: 'text'; text: string } | { kind: 'user'; id: string; raw: string } | { kind: 'role'; id: string; raw: string };

const MENTION_PATTERN = /<@(&?)([0-9a-fA-F-]{36})>/g;

export const userMentionToken = (userId: string) => `<@${userId}>`;
export const roleMentionToken = (roleId: string) => `<@&${roleId}>`;

/** Splits content at its mention tokens, in order. */
export function splitMentions(content: string): ContentSegment[] {
  const out: ContentSegment[] = [];
  let index = 0;
  for (const match of content.matchAll(MENTION_PATTERN)) {
    if (match.index > index) out.push({ kind: 'text', text: content.slice(index, match.index) });
    out.push({ kind: match[1] ? 'role' : 'user', id: match[2], raw: match[0] });
    index = match.index + match[0].length;
  }
  if (index < content.length) out.push({ kind: 'text', text: content.slice(index) });
  return out;
}

/** What a mention shows: the member's or role's name, else the fallback label; and its colour. */
export interface MentionLook {
  label: string;
  color: string | null;
  /** The member, for user mentions of members (opens the member popout). */
  member: Member | null;
}

export interface MentionDirectory {
  members: readonly Member[];
  roles: readonly Role[];
  /** Texts of the fallbacks: `mentions.labelFallback` and `mentions.roleFallback`. */
  userFallback: string;
  roleFallback: string;
}

export function lookUpMention(segment: { kind: 'user' | 'role'; id: string }, directory: MentionDirectory): MentionLook {
  if (segment.kind === 'role') {
    const role = directory.roles.find((entry) => entry.id === segment.id);
    return { label: role?.name || directory.roleFallback, color: role?.colorHex ?? null, member: null };
  }
  const member = directory.members.find((entry) => entry.userId === segment.id) ?? null;
  return {
    label: (member && memberName(member)) || directory.userFallback,
    color: member ? memberColor(member, directory.roles) : null,
    member,
  };
}

/** The content with every mention token replaced by "@" and its label. */
export function mentionsAsLabels(content: string, directory: MentionDirectory): string {
  return splitMentions(content)
    .map((segment) => (segment.kind === 'text' ? segment.text : `@${lookUpMention(segment, directory).label}`))
    .join('');
}
