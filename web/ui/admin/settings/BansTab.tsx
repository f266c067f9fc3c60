import { useState } from 'react';
import { serverApi, type BanEntry } from '../../../core/api';
import { useI18n } from '../../../core/i18n';
import { success } from '../../../core/toast/toastStore';
import { attempt, reloadStructure } from '../adminActions';
import { formatListTime, SectionHead } from '../adminParts';
import { useServerBans } from './useServerLists';

/** Active and lifted bans; an active one can be lifted. */
export function BansTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const list = useServerBans(serverId);
  const bans = list.items;
  const [lifting, setLifting] = useState<Set<string>>(new Set());

  const lift = async (ban: BanEntry) => {
    setLifting((all) => new Set(all).add(ban.id));
    const done = await attempt(() => serverApi.clearMemberBan(serverId, ban.userId), 'serverSettings.banLiftFailed');
    setLifting((all) => {
      const next = new Set(all);
      next.delete(ban.id);
      return next;
    });
    if (!done) return;
    const liftedAt = new Date().toISOString();
    list.change((entries) => entries.map((entry) => (entry.id === ban.id ? { ...entry, isActive: false, liftedAt } : entry)));
    success(t('serverSettings.bans.liftSuccess', { name: ban.displayName }));
    void reloadStructure(serverId);
  };

  const active = bans?.filter((ban) => ban.isActive).length ?? 0;
  return (
    <div className="settings-tab bans-tab">
      <div className="card admin-card">
        <SectionHead
          title={t('serverSettings.bans.title')}
          body={t('serverSettings.bans.body')}
          chip={t('serverSettings.bans.activeCount', { count: active })}
        />
        {bans === null ? (
          <p className="muted">{t(list.failed ? 'serverSettings.bansLoadFailed' : 'serverSettings.bans.loading')}</p>
        ) : bans.length === 0 ? (
          <p className="muted">{t('serverSettings.bans.empty')}</p>
        ) : (
          <ul className="admin-list">
            {bans.map((ban) => (
              <li
                key={ban.id}
                className={ban.isActive ? 'admin-list-item ban-entry' : 'admin-list-item ban-entry is-lifted'}
                data-username={ban.username}
              >
                <div className="admin-list-main">
                  <strong>{ban.displayName}</strong>
                  <span className="muted">@{ban.username}</span>
                  <span className="muted">{t('serverSettings.bans.createdBy', { value: ban.actorDisplayName })}</span>
                  <span className="muted">
                    {t('serverSettings.bans.status', {
                      value: t(ban.isActive ? 'serverSettings.bans.statusActive' : 'serverSettings.bans.statusLifted'),
                    })}
                  </span>
                  <span className="muted">{t('serverSettings.bans.createdAt', { value: formatListTime(ban.createdAt) })}</span>
                  {!ban.isActive && ban.liftedAt ? (
                    <span className="muted">{t('serverSettings.bans.liftedAt', { value: formatListTime(ban.liftedAt) })}</span>
                  ) : null}
                  {ban.reason ? <span className="muted">{t('serverSettings.bans.reason', { value: ban.reason })}</span> : null}
                </div>
                {ban.isActive ? (
                  <button type="button" className="btn btn-secondary" disabled={lifting.has(ban.id)} onClick={() => void lift(ban)}>
                    {t(lifting.has(ban.id) ? 'serverSettings.bans.lifting' : 'serverSettings.bans.lift')}
                  </button>
                ) : (
                  <span className="pill admin-chip">{t('serverSettings.bans.archive')}</span>
                )}
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
