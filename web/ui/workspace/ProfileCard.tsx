import { useRef, useState } from 'react';
import { t as translate, useI18n } from '../../core/i18n';
import { effectivePresence, presenceAppearance, setPresence, usePresenceStore } from '../../core/presence/presence';
import type { Presence } from '../../core/presence/values';
import { useMemberCardsStore } from '../../core/members/memberCards';
import { useConnectionStore } from '../../core/realtime/connectionStore';
import { useServerStore } from '../../core/servers/serverStore';
import { signOut, useAuthStore } from '../../core/session';
import { error as showError } from '../../core/toast/toastStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { Avatar } from '../../widgets/Avatar';
import { Menu, type MenuEntry } from '../../widgets/Menu';
import type { Point } from '../../widgets/menuPosition';
import { Tooltip } from '../../widgets/Tooltip';
import { useMounted } from '../../widgets/useMounted';
import { HUB_BAR_HEIGHTS, hubBadgeLook } from './hubBadge';
import { openSettings } from './openers';
import type { SettingsTab } from '../../core/workspace/settingsDialogStore';
import { UserPanelVoiceSlot, VoiceBadgeSlot } from './slots';
import { useVoiceLocationLabel } from '../../voice/views/useVoiceLocation';
import { warnFailure } from '../../core/diagnostics';

/** The presence menu's choices, in their order; their labels are the same fixed texts in every language. */
const PRESENCE_CHOICES: readonly Presence[] = ['online', 'idle', 'dnd', 'offline'];

/** The signed-in user in the bottom rail: avatar, name, connection badges, presence and tools. */
export function ProfileCard() {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const status = useConnectionStore((state) => state.status);
  const preference = usePresenceStore((state) => state.preference);
  const presence = effectivePresence(status, preference);
  if (!user) return null;
  const name = user.displayName || user.username;
  // The user's own profile, in the open server when the server workspace is shown.
  const openOwnProfile = () => {
    const inServer = useWorkspaceStore.getState().activeWorkspace === 'server';
    const serverId = inServer ? useServerStore.getState().activeServerId : null;
    useMemberCardsStore.getState().openProfile({ userId: user.id, serverId });
  };

  return (
    <section className="profile-card" aria-label={name}>
      <div className="profile-card-identity">
        <button
          type="button"
          className="profile-card-avatar"
          aria-label={t('app.profileCard.openProfile')}
          title={t('app.profileCard.openProfile')}
          onClick={openOwnProfile}
        >
          <Avatar id={user.id} name={name} imageUrl={user.avatarUrl} presence={presence} size={38} />
        </button>
        <button type="button" className="profile-card-names" onClick={() => openSettings('profile')}>
          <span className="profile-card-name">{name}</span>
          <span className="profile-card-handle mono">@{user.username}</span>
        </button>
        <span className="profile-card-badges">
          <HubBadge />
          <VoiceBadgeSlot />
        </span>
      </div>
      <div className="profile-card-controls">
        <PresenceButton presence={presence} preference={preference} />
        <UserPanelVoiceSlot />
        <SettingsButton labelKey="app.profileCard.profile" tab="profile" />
        <SettingsButton labelKey="app.profileCard.settings" tab="audio" />
        <SignOutButton />
      </div>
    </section>
  );
}

function HubBadge() {
  const { t } = useI18n();
  const status = useConnectionStore((state) => state.status);
  const latency = useConnectionStore((state) => state.latencyMs);
  const look = hubBadgeLook(status, latency);
  const tooltip = t(look.tooltip.key, look.tooltip.params);
  return (
    <Tooltip text={tooltip}>
      <span className={look.offline ? 'hub-badge is-offline' : 'hub-badge'} role="img" aria-label={tooltip} tabIndex={0}>
        {HUB_BAR_HEIGHTS.map((height, index) => (
          <span key={height} className={index < look.bars ? 'hub-bar is-lit' : 'hub-bar'} style={{ height }} />
        ))}
      </span>
    </Tooltip>
  );
}

function PresenceButton({ presence, preference }: { presence: Presence; preference: Presence }) {
  const { t } = useI18n();
  const button = useRef<HTMLButtonElement>(null);
  const mounted = useMounted();
  const [menuAt, setMenuAt] = useState<Point | null>(null);
  const [saving, setSaving] = useState(false);
  const look = presenceAppearance(presence);
  const voiceLocation = useVoiceLocationLabel();

  const choose = (value: Presence) => {
    setSaving(true);
    setPresence(value)
      .catch(() => showError(translate('presence.error.updateFailed')))
      .finally(() => {
        if (mounted.current) setSaving(false);
      });
  };

  const entries: MenuEntry[] = PRESENCE_CHOICES.map((choice) => ({
    key: choice,
    label: t(`presence.menu.${choice}`),
    checked: choice === preference,
    onSelect: () => choose(choice),
  }));

  return (
    <>
      <button
        ref={button}
        type="button"
        className={voiceLocation ? 'presence-button is-voice-active' : 'presence-button'}
        title={voiceLocation ?? undefined}
        aria-haspopup="menu"
        aria-expanded={menuAt !== null}
        onClick={() => {
          if (menuAt) {
            setMenuAt(null);
            return;
          }
          const rect = button.current?.getBoundingClientRect();
          if (rect) setMenuAt({ x: rect.left, y: rect.top - 4 });
        }}
      >
        <span className="presence-swatch" style={{ background: look.color }} aria-hidden="true" />
        <span className="presence-label">{saving ? t('presence.saving') : (voiceLocation ?? t(look.labelKey))}</span>
      </button>
      {menuAt ? (
        <Menu
          label={t(look.labelKey)}
          entries={entries}
          at={menuAt}
          placement="above"
          onClose={() => setMenuAt(null)}
          className="presence-menu"
        />
      ) : null}
    </>
  );
}

function SettingsButton({ labelKey, tab }: { labelKey: string; tab: SettingsTab }) {
  const { t } = useI18n();
  const label = t(labelKey);
  return (
    <button type="button" className="btn btn-ghost is-compact" onClick={() => openSettings(tab)}>
      {label}
    </button>
  );
}

function SignOutButton() {
  const { t } = useI18n();
  const [signingOut, setSigningOut] = useState(false);
  const mounted = useMounted();
  return (
    <button
      type="button"
      className="btn btn-ghost is-compact rail-sign-out"
      disabled={signingOut}
      onClick={() => {
        setSigningOut(true);
        signOut().catch((err: unknown) => {
          warnFailure('[app] sign-out failed', err);
          if (mounted.current) setSigningOut(false);
        });
      }}
    >
      {t('app.profileCard.signOut')}
    </button>
  );
}
