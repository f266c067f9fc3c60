import { useMemo, useState } from 'react';
import { serverApi } from '../../../core/api';
import { hasMessage, useI18n } from '../../../core/i18n';
import type { Member } from '../../../core/servers/records';
import { useServerStore } from '../../../core/servers/serverStore';
import { success } from '../../../core/toast/toastStore';
import { attempt, reloadStructure } from '../adminActions';
import { formatListTime, SectionHead } from '../adminParts';
import { useModerationLogs } from './useServerLists';

const NONE: Member[] = [];

/** The members whose time-out has not ended, soonest end first. */
export function activeTimeouts(members: readonly Member[], now: number = Date.now()): Member[] {
  return members
    .filter((member) => member.timedOutUntil !== null && Date.parse(member.timedOutUntil) > now)
    .sort((a, b) => Date.parse(a.timedOutUntil!) - Date.parse(b.timedOutUntil!));
}

/** Active time-outs with a way to clear them, and the moderation log. */
export function LogsTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const members = useServerStore((state) => state.members[serverId] ?? NONE);
  const timeouts = useMemo(() => activeTimeouts(members), [members]);
  const log = useModerationLogs(serverId);
  const logs = log.items;
  const [clearing, setClearing] = useState<Set<string>>(new Set());

  const clear = async (member: Member) => {
    setClearing((all) => new Set(all).add(member.userId));
    const done = await attempt(() => serverApi.clearMemberTimeout(serverId, member.userId), 'moderation.timeoutLiftFailed');
    setClearing((all) => {
      const next = new Set(all);
      next.delete(member.userId);
      return next;
    });
    if (!done) return;
    success(t('serverSettings.moderation.clearTimeoutSuccess', { name: member.nickname ?? member.displayName }));
    await reloadStructure(serverId);
    void log.reload();
  };

  const actionLabel = (type: string) => {
    const key = `serverSettings.moderation.action.${type}`;
    return hasMessage(key) ? t(key) : type;
  };

  return (
    <div className="settings-tab logs-tab">
      <div className="card admin-card">
        <SectionHead
          title={t('serverSettings.moderation.activeTitle')}
          body={t('serverSettings.moderation.activeBody')}
          chip={t('serverSettings.moderation.activeCount', { count: timeouts.length })}
        />
        {timeouts.length === 0 ? (
          <p className="muted">{t('serverSettings.moderation.activeEmpty')}</p>
        ) : (
          <ul className="admin-list">
            {timeouts.map((member) => (
              <li key={member.userId} className="admin-list-item">
                <div className="admin-list-main">
                  <strong>{member.nickname ?? member.displayName}</strong>
                  <span className="muted">@{member.username}</span>
                  <span className="muted">
                    {t('serverSettings.moderation.expiresAt', { value: formatListTime(member.timedOutUntil!) })}
                  </span>
                </div>
                <button
                  type="button"
                  className="btn btn-secondary"
                  disabled={clearing.has(member.userId)}
                  onClick={() => void clear(member)}
                >
                  {t(clearing.has(member.userId) ? 'serverSettings.moderation.clearing' : 'serverSettings.moderation.clearTimeout')}
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="card admin-card">
        <SectionHead title={t('serverSettings.moderation.logsTitle')} body={t('serverSettings.moderation.logsBody')} />
        {logs === null ? (
          <p className="muted">{t(log.failed ? 'serverSettings.auditLogLoadFailed' : 'serverSettings.moderation.logsLoading')}</p>
        ) : logs.length === 0 ? (
          <p className="muted">{t('serverSettings.moderation.logsEmpty')}</p>
        ) : (
          <ul className="admin-list">
            {logs.map((entry) => (
              <li key={entry.id} className="admin-list-item log-entry" data-action={entry.actionType}>
                <div className="admin-list-main">
                  <strong>{actionLabel(entry.actionType)}</strong>
                  <span>{`${entry.actorDisplayName} -> ${entry.targetDisplayName}`}</span>
                  <span className="muted">{formatListTime(entry.createdAt)}</span>
                  {entry.reason ? <span className="muted">{entry.reason}</span> : null}
                </div>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
