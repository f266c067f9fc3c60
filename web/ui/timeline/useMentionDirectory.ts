import { useMemo } from 'react';
import { useI18n } from '../../core/i18n';
import type { Member, Role } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import type { MentionDirectory } from './mentionTokens';

const NO_MEMBERS: Member[] = [];
const NO_ROLES: Role[] = [];

/** The members and roles that mentions in a server resolve to, with the fallback labels of this locale. */
export function useMentionDirectory(serverId: string | null | undefined): MentionDirectory {
  const { t } = useI18n();
  const members = useServerStore((state) => (serverId && state.members[serverId]) || NO_MEMBERS);
  const roles = useServerStore((state) => (serverId && state.roles[serverId]) || NO_ROLES);
  return useMemo(
    () => ({ members, roles, userFallback: t('mentions.labelFallback'), roleFallback: t('mentions.roleFallback') }),
    [members, roles, t],
  );
}
