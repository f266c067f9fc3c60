// Rules of the social center that do not depend on the page: conversation titles and previews, the inbox
// filter, contacts with their shared servers, the order of the friends a group can take, invite messages
// and the state of an invite.
import type { ConversationSummary } from '../../core/conversations/records';
import { compareText, lowerCase, translate, type Locale } from '../../core/i18n';
import type { ConversationMessage } from '../../core/messages/records';
import { revealHiddenCharacters } from '../../core/otherText';
import { normalizePresence, type Presence } from '../../core/presence/values';
import type { InvitePreview } from '../../core/api/records';
import type { Member, Server } from '../../core/servers/records';
import type { Friend, SocialUser } from '../../core/social/records';
import { isInviteCode } from '../../core/workspace/inviteCodes';

type Translate = (key: string) => string;

// ---- conversations -------------------------------------------------------------------------------

export type InboxFilter = 'all' | 'direct' | 'group';

/** The member of a direct conversation who is not the user (else the first member). */
export function otherMember(summary: Pick<ConversationSummary, 'members'>, userId: string | null) {
  return summary.members.find((member) => member.userId !== userId) ?? summary.members[0] ?? null;
}

/** The group's owner: the service lists the member who opened the group first. */
export function groupOwnerId(summary: Pick<ConversationSummary, 'type' | 'members'>): string | null {
  return summary.type === 'group' ? (summary.members[0]?.userId ?? null) : null;
}

/** A conversation's title: its name, the other person of a direct line, or the first three members of a group. */
export function conversationTitle(
  summary: Pick<ConversationSummary, 'type' | 'name' | 'members'>,
  userId: string | null,
  t: Translate,
): string {
  // Names and a set title are other people's text: their hidden and reordering characters are written out, so
  // that one name cannot turn the others around.
  const name = summary.name?.trim();
  if (name) return revealHiddenCharacters(name);
  if (summary.type === 'direct') {
    const other = otherMember(summary, userId)?.displayName;
    return other ? revealHiddenCharacters(other) : t('social.inbox.directFallback');
  }
  const names = summary.members
    .slice(0, 3)
    .map((member) => member.displayName)
    .filter(Boolean)
    .map(revealHiddenCharacters);
  return names.length > 0 ? names.join(', ') : t('social.inbox.groupFallback');
}

export const INBOX_PREVIEW_LENGTH = 56;

/** One line of text: white space runs collapsed and trimmed; above `max` characters cut to max − 1 and "…". */
export function shortPreview(text: string, max = INBOX_PREVIEW_LENGTH): string {
  const line = text.replace(/\s+/g, ' ').trim();
  const chars = Array.from(line);
  if (chars.length <= max) return line;
  return `${chars
    .slice(0, max - 1)
    .join('')
    .trimEnd()}…`;
}

/** The inbox line under a conversation: the author and the content of the last message, or null without one. */
export function lastMessagePreview(message: Pick<ConversationMessage, 'authorDisplayName' | 'content'> | null): string | null {
  if (!message) return null;
  return `${message.authorDisplayName}: ${shortPreview(message.content)}`;
}

/** Whether the inbox lists a conversation under the filter and the search text. */
export function inboxMatches(summary: ConversationSummary, title: string, filter: InboxFilter, search: string, locale: Locale): boolean {
  if (filter !== 'all' && summary.type !== filter) return false;
  const wanted = lowerCase(search.trim(), locale);
  if (!wanted) return true;
  return lowerCase(`${title} ${summary.lastMessage?.content ?? ''}`, locale).includes(wanted);
}

// ---- contacts ------------------------------------------------------------------------------------

export interface Contact {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: Presence;
  directConversationId: string | null;
  friendsSince: string | null;
  isFriend: boolean;
  sharedServers: Server[];
  sharedServerLabel: string;
}

/** The user's servers whose loaded member list holds the person, ordered by name. */
export function sharedServersWith(
  userId: string,
  servers: readonly Server[],
  members: Readonly<Record<string, Member[] | undefined>>,
  locale: Locale,
): Server[] {
  return servers
    .filter((server) => members[server.id]?.some((member) => member.userId === userId))
    .sort((a, b) => compareText(a.name, b.name, undefined, locale));
}

/** "No shared servers", one name, "A and B", or "A, B +n". */
export function sharedServerLabel(servers: readonly Pick<Server, 'name'>[], locale: Locale): string {
  if (servers.length === 0) return translate(locale, 'social.conversationPanel.sharedServersNone');
  if (servers.length === 1) return servers[0].name;
  if (servers.length === 2) {
    return translate(locale, 'social.conversationPanel.sharedServersTwo', { first: servers[0].name, second: servers[1].name });
  }
  return `${servers[0].name}, ${servers[1].name} +${servers.length - 2}`;
}

export interface ContactContext {
  friends: readonly Friend[];
  servers: readonly Server[];
  members: Readonly<Record<string, Member[] | undefined>>;
  locale: Locale;
}

/** A person as a contact: the friend entry wins over the given record for the conversation and the date. */
export function contactOf(
  person: Omit<SocialUser, 'status'> & { status?: string | null; directConversationId?: string | null },
  context: ContactContext,
): Contact {
  const friend = context.friends.find((entry) => entry.userId === person.userId) ?? null;
  const sharedServers = sharedServersWith(person.userId, context.servers, context.members, context.locale);
  return {
    userId: person.userId,
    username: friend?.username || person.username,
    displayName: friend?.displayName || person.displayName,
    avatarUrl: friend ? friend.avatarUrl : person.avatarUrl,
    status: normalizePresence(friend?.status ?? person.status),
    directConversationId: friend?.directConversationId ?? person.directConversationId ?? null,
    friendsSince: friend?.friendsSince || null,
    isFriend: friend !== null,
    sharedServers,
    sharedServerLabel: sharedServerLabel(sharedServers, context.locale),
  };
}

const STATUS_ORDER: Record<Presence, number> = { online: 0, idle: 1, dnd: 2, offline: 3 };

/** Every friend as a contact, by presence (online, idle, dnd, offline) and then by display name. */
export function availableFriends(context: ContactContext): Contact[] {
  return context.friends
    .map((friend) => contactOf(friend, context))
    .sort(
      (a, b) => STATUS_ORDER[a.status] - STATUS_ORDER[b.status] || compareText(a.displayName, b.displayName, undefined, context.locale),
    );
}

/** Contacts by display name, as the group picker lists them. */
export function byDisplayName<T extends { displayName: string }>(people: readonly T[], locale: Locale): T[] {
  return [...people].sort((a, b) => compareText(a.displayName, b.displayName, undefined, locale));
}

// ---- invites -------------------------------------------------------------------------------------

export const INVITE_PREFIX = 'vesmaro-invite:';

/**
 * The invite code a message carries, or null for an ordinary message (also when the code is empty or not of
 * the form of an invite code, such as ".."; such a message shows as text and nothing is looked up).
 */
export function inviteCodeOf(content: string): string | null {
  const text = content.trim();
  if (!text.startsWith(INVITE_PREFIX)) return null;
  const code = text.slice(INVITE_PREFIX.length).trim();
  return isInviteCode(code) ? code : null;
}

export type InviteState = 'expired' | 'maxUsesReached' | 'temporary' | 'permanent';

export function inviteState(invite: Pick<InvitePreview, 'expiresAt' | 'maxUses' | 'useCount'>, now = Date.now()): InviteState {
  const expires = invite.expiresAt ? Date.parse(invite.expiresAt) : NaN;
  if (!Number.isNaN(expires) && expires <= now) return 'expired';
  if (invite.maxUses !== null && invite.maxUses !== undefined && invite.useCount >= invite.maxUses) return 'maxUsesReached';
  return invite.expiresAt ? 'temporary' : 'permanent';
}

/** Day, short month, hour and minute: the time of inbox rows and messages. */
export const MESSAGE_TIME: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };
