import { useId, useState } from 'react';
import { serverApi, type InviteRecord } from '../../../core/api';
import { formatNumber, useI18n } from '../../../core/i18n';
import { info, success } from '../../../core/toast/toastStore';
import { inviteLink } from '../../../core/workspace/inviteCodes';
import { attempt } from '../adminActions';
import { CopyButton, createInvite, formatListTime, SectionHead, Switch, useHolds } from '../adminParts';
import { inviteLifetimeText } from './settingsRules';
import { useServerInvites } from './useServerLists';
import { Field } from '../../../widgets/Field';

/** Choices of the uses limit of a new invite; 0 is no limit. */
const USE_LIMITS = [0, 1, 5, 10, 25, 100] as const;

/** Create invites (24 hours or permanent, optionally limited in uses), the latest link and the history. */
export function InvitesTab({ serverId }: { serverId: string }) {
  const { t, locale } = useI18n();
  const holds = useHolds(serverId);
  const canCreate = holds('CreateInvites');
  const canManage = holds('ManageInvites');
  const usesId = useId();
  const [permanent, setPermanent] = useState(false);
  const [maxUses, setMaxUses] = useState(0);
  const [creating, setCreating] = useState(false);
  const [latest, setLatest] = useState<InviteRecord | null>(null);
  const invites = useServerInvites(serverId, canManage);
  const history = invites.items;
  const [deleting, setDeleting] = useState<Set<string>>(new Set());

  const create = async () => {
    const unlimited = permanent && canManage;
    setCreating(true);
    const made = await attempt(() => createInvite(serverId, unlimited, maxUses || null), 'serverSettings.inviteCreateFailed');
    setCreating(false);
    if (!made) return;
    setLatest(made.value);
    success(t(unlimited ? 'serverSettings.invites.createUnlimitedSuccess' : 'serverSettings.invites.create24hSuccess'));
    if (canManage) void invites.reload();
  };

  const remove = async (invite: InviteRecord) => {
    setDeleting((all) => new Set(all).add(invite.id));
    const done = await attempt(() => serverApi.deleteInvite(serverId, invite.id), 'serverSettings.inviteDeleteFailed');
    setDeleting((all) => {
      const next = new Set(all);
      next.delete(invite.id);
      return next;
    });
    if (!done) return;
    invites.change((list) => list.filter((entry) => entry.id !== invite.id));
    if (latest?.id === invite.id) setLatest(null);
    info(t('serverSettings.invites.deleteSuccess'));
  };

  const shown = latest ?? history?.[0] ?? null;
  const access = canCreate && canManage ? 'createManage' : canCreate ? 'createOnly' : 'manageOnly';
  const body =
    canCreate && canManage
      ? 'serverSettings.invites.createManageBody'
      : canCreate
        ? 'serverSettings.invites.createOnlyBody'
        : 'serverSettings.invites.createNoPermission';
  return (
    <div className="settings-tab invites-tab">
      <div className="card admin-card">
        <SectionHead title={t('serverSettings.invites.createTitle')} body={t(body)} chip={t(`serverSettings.invites.access.${access}`)} />
        {!canCreate ? <p className="field-hint">{t('serverSettings.invites.permissionHint')}</p> : null}
        {canCreate && canManage ? (
          <Switch
            title={t('serverSettings.invites.unlimitedTitle')}
            body={t('serverSettings.invites.unlimitedBody')}
            checked={permanent}
            onChange={setPermanent}
          />
        ) : null}
        {canCreate ? (
          <Field label={t('serverSettings.invites.maxUsesLabel')} htmlFor={usesId} className="admin-inline-field">
            <select id={usesId} className="input" value={maxUses} onChange={(e) => setMaxUses(Number(e.target.value))}>
              {USE_LIMITS.map((limit) => (
                <option key={limit} value={limit}>
                  {limit === 0 ? t('serverSettings.invites.maxUsesNone') : formatNumber(limit)}
                </option>
              ))}
            </select>
          </Field>
        ) : null}
        <div className="admin-actions">
          <button type="button" className="btn btn-primary" disabled={!canCreate || creating} onClick={() => void create()}>
            {t(
              creating
                ? 'serverSettings.invites.createBusy'
                : permanent && canManage
                  ? 'serverSettings.invites.createUnlimited'
                  : 'serverSettings.invites.create24h',
            )}
          </button>
        </div>
        {shown ? (
          <div className="card invite-latest">
            <span className="field-label">{t('serverSettings.invites.latestLabel')}</span>
            <strong className="invite-code">{shown.code}</strong>
            <code className="invite-link">{inviteLink(shown.code, locale)}</code>
            <div className="admin-actions">
              <CopyButton text={inviteLink(shown.code, locale)} label={t('serverSettings.invites.copyLink')} />
              <CopyButton text={shown.code} label={t('serverSettings.invites.copyCode')} />
            </div>
          </div>
        ) : null}
      </div>

      {canManage ? (
        <div className="card admin-card">
          <SectionHead title={t('serverSettings.invites.historyTitle')} body={t('serverSettings.invites.historyBody')} />
          {history === null ? (
            <p className="muted">{t(invites.failed ? 'serverSettings.invitesLoadFailed' : 'serverSettings.invites.loading')}</p>
          ) : history.length === 0 ? (
            <p className="muted">{t('serverSettings.invites.empty')}</p>
          ) : (
            <ul className="admin-list">
              {history.map((invite) => (
                <li key={invite.id} className="admin-list-item invite-entry" data-invite-code={invite.code}>
                  <div className="admin-list-main">
                    <strong>{invite.code}</strong>
                    <span className="muted">{t('serverSettings.invites.createdBy', { value: invite.creatorDisplayName })}</span>
                    <span className="muted">{t('serverSettings.invites.status', { value: inviteLifetimeText(invite.expiresAt) })}</span>
                    <span className="muted">
                      {t('serverSettings.invites.uses', {
                        used: invite.useCount,
                        ...(invite.maxUses ? { max: formatNumber(invite.maxUses) } : {}),
                      })}
                    </span>
                    <span className="muted">{t('serverSettings.invites.createdAt', { value: formatListTime(invite.createdAt) })}</span>
                  </div>
                  <div className="admin-actions">
                    <CopyButton
                      className="btn btn-ghost"
                      text={inviteLink(invite.code, locale)}
                      label={t('serverSettings.invites.linkShort')}
                    />
                    <CopyButton className="btn btn-ghost" text={invite.code} label={t('serverSettings.invites.codeShort')} />
                    <button type="button" className="btn btn-danger" disabled={deleting.has(invite.id)} onClick={() => void remove(invite)}>
                      {t(deleting.has(invite.id) ? 'serverSettings.invites.deleteBusy' : 'serverSettings.invites.delete')}
                    </button>
                  </div>
                </li>
              ))}
            </ul>
          )}
        </div>
      ) : null}
    </div>
  );
}
