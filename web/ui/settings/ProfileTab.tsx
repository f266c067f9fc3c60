import { useId, useRef, useState } from 'react';
import { formatDate, useI18n } from '../../core/i18n';
import type { BlockedUser } from '../../core/social/records';
import { useSocialStore } from '../../core/social/socialStore';
import { useAuthStore } from '../../core/session';
import { Avatar } from '../../widgets/Avatar';
import { SettingsHeader, SwitchRow } from '../../widgets/SettingsParts';
import { useMounted } from '../../widgets/useMounted';
import {
  AVATAR_TYPES,
  DISPLAY_NAME_MAX_LENGTH,
  removeAvatar,
  saveDisplayName,
  toggleDirectMessagesFromNonFriends,
  unblockFromSettings,
  uploadAvatar,
} from './settingsActions';
import { Field } from '../../widgets/Field';

/** Runs one request at a time for a view and keeps its busy flag while the view is there. */
function useBusy<K extends string>(): [K | null, (key: K, run: () => Promise<unknown>) => void] {
  const [busy, setBusy] = useState<K | null>(null);
  const mounted = useMounted();
  const start = (key: K, run: () => Promise<unknown>) => {
    setBusy(key);
    void run().finally(() => {
      if (mounted.current) setBusy(null);
    });
  };
  return [busy, start];
}

/** The signed-in user's public profile, direct messages from non-friends and the blocked people. */
export function ProfileTab() {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  if (!user) return null;
  return (
    <div className="settings-tab">
      <SettingsHeader kicker={t('settings.profile.kicker')} title={t('settings.profile.title')} subtitle={t('settings.profile.subtitle')} />
      <IdentitySection key={user.id} />
      <SwitchRowForDirectMessages />
      <BlockedSection />
    </div>
  );
}

function IdentitySection() {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user)!;
  const [name, setName] = useState(user.displayName);
  const [busy, start] = useBusy<'avatar' | 'remove' | 'save'>();
  const picker = useRef<HTMLInputElement>(null);
  const fieldId = useId();
  const shownName = user.displayName || user.username;

  return (
    <section className="settings-identity">
      <div className="settings-avatar-row">
        <Avatar id={user.id} name={shownName} imageUrl={user.avatarUrl} size={64} />
        <div className="settings-avatar-actions">
          <input
            ref={picker}
            type="file"
            accept={AVATAR_TYPES}
            className="visually-hidden"
            tabIndex={-1}
            aria-hidden="true"
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = '';
              if (file) start('avatar', () => uploadAvatar(file));
            }}
          />
          <button type="button" className="btn btn-secondary is-compact" disabled={busy !== null} onClick={() => picker.current?.click()}>
            {busy === 'avatar' ? t('common.loading') : t('settings.profile.uploadAvatar')}
          </button>
          <button
            type="button"
            className="btn btn-ghost is-compact"
            disabled={busy !== null || !user.avatarUrl}
            onClick={() => start('remove', removeAvatar)}
          >
            {t('settings.profile.removeAvatar')}
          </button>
        </div>
      </div>
      <form
        className="settings-name-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (name.trim() === '' || busy !== null) return;
          start('save', async () => {
            if (await saveDisplayName(name)) setName((typed) => (typed === name ? name.trim() : typed));
          });
        }}
      >
        <Field label={t('login.field.displayName')} htmlFor={fieldId}>
          <input
            id={fieldId}
            className="input"
            value={name}
            maxLength={DISPLAY_NAME_MAX_LENGTH}
            autoComplete="nickname"
            onChange={(event) => setName(event.target.value)}
          />
        </Field>
        <button type="submit" className="btn btn-primary is-compact" disabled={name.trim() === '' || busy !== null}>
          {busy === 'save' ? t('settings.profile.saving') : t('settings.profile.save')}
        </button>
      </form>
    </section>
  );
}

function SwitchRowForDirectMessages() {
  const { t } = useI18n();
  const allowed = useAuthStore((state) => state.user?.allowDirectMessagesFromNonFriends ?? false);
  const [busy, start] = useBusy<'dm'>();
  return (
    <SwitchRow
      title={t('settings.profile.directMessagesTitle')}
      subtitle={t('settings.profile.directMessagesSubtitle')}
      on={allowed}
      disabled={busy !== null}
      onToggle={() => start('dm', () => toggleDirectMessagesFromNonFriends(allowed))}
    />
  );
}

function BlockedSection() {
  const { t, locale } = useI18n();
  const blocked = useSocialStore((state) => state.blockedUsers);
  const titleId = useId();
  return (
    <section className="settings-section" aria-labelledby={titleId}>
      <div className="settings-section-head">
        <h3 id={titleId} className="settings-section-title">
          {t('settings.profile.blockedTitle')}
        </h3>
        <span className="pill">{t('common.peopleCount', { count: blocked.length })}</span>
      </div>
      <p className="settings-app-row-subtitle">{t('settings.profile.blockedSubtitle')}</p>
      {blocked.length === 0 ? (
        <p className="muted settings-blocked-empty">{t('settings.profile.blockedEmpty')}</p>
      ) : (
        <ul className="settings-blocked-list">
          {blocked.map((person) => (
            <BlockedRow key={person.userId} person={person} blockedAt={formatDate(person.blockedAt, undefined, locale)} />
          ))}
        </ul>
      )}
    </section>
  );
}

function BlockedRow({ person, blockedAt }: { person: BlockedUser; blockedAt: string }) {
  const { t } = useI18n();
  const [busy, start] = useBusy<'unblock'>();
  const name = person.displayName || person.username;
  return (
    <li className="settings-blocked-row">
      <Avatar id={person.userId} name={name} imageUrl={person.avatarUrl} size={32} />
      <span className="settings-blocked-names">
        <span className="settings-blocked-name">{name}</span>
        <span className="mono muted">@{person.username}</span>
        <span className="muted settings-blocked-at">{t('settings.profile.blockedAt', { value: blockedAt })}</span>
      </span>
      <button
        type="button"
        className="btn btn-secondary is-compact"
        disabled={busy !== null}
        onClick={() => start('unblock', () => unblockFromSettings(person.userId))}
      >
        {busy === 'unblock' ? t('settings.profile.unblocking') : t('settings.profile.unblock')}
      </button>
    </li>
  );
}
