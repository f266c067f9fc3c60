// Who can be mentioned for a typed query: members of the server (not oneself, only those who take mentions)
// whose names begin with it, and mentionable roles.
import { compareText, dateLocaleTag, type Locale } from '../../core/i18n';
import { memberName } from '../../core/servers/memberGroups';
import type { Member, Role } from '../../core/servers/records';

export const MAX_USER_SUGGESTIONS = 8;
export const MAX_ROLE_SUGGESTIONS_ALL = 8;
export const MAX_ROLE_SUGGESTIONS_MATCHED = 5;

export interface MentionSuggestions {
  users: Member[];
  roles: Role[];
}

export function mentionSuggestions(
  query: string,
  members: readonly Member[],
  roles: readonly Role[],
  currentUserId: string | null,
  locale: Locale,
): MentionSuggestions {
  const tag = dateLocaleTag(locale);
  const lower = (text: string) => text.toLocaleLowerCase(tag);
  const q = lower(query);
  const users = q
    ? members
        .filter(
          (member) =>
            member.userId !== currentUserId &&
            member.mentionsEnabled &&
            [member.nickname, member.displayName, member.username].some((name) => !!name && lower(name).startsWith(q)),
        )
        .sort((a, b) => compareText(memberName(a), memberName(b), undefined, locale))
        .slice(0, MAX_USER_SUGGESTIONS)
    : [];
  const matchedRoles = roles
    .filter((role) => role.mentionable && !role.isSystemDefault && lower(role.name).startsWith(q))
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name, undefined, locale))
    .slice(0, q ? MAX_ROLE_SUGGESTIONS_MATCHED : MAX_ROLE_SUGGESTIONS_ALL);
  return { users, roles: matchedRoles };
}
