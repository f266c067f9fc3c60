import { useState } from 'react';
import { useI18n } from '../../core/i18n';
import type { Server } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { SettingsHeader, SwitchRow } from '../../widgets/SettingsParts';
import { useMounted } from '../../widgets/useMounted';
import { setServerMentions } from './settingsActions';

/** Preferences of the signed-in user in the active server: whether its mentions notify. */
export function ServerTab({ server }: { server: Server }) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const member = useServerStore((state) => state.members[server.id]?.find((entry) => entry.userId === userId) ?? null);
  const [saving, setSaving] = useState(false);
  const mounted = useMounted();

  const toggle = () => {
    if (!member || !userId || saving) return;
    setSaving(true);
    void setServerMentions(server.id, userId, !member.mentionsEnabled).finally(() => {
      if (mounted.current) setSaving(false);
    });
  };

  return (
    <div className="settings-tab">
      <SettingsHeader kicker={t('settings.server.kicker')} title={server.name} subtitle={t('settings.server.mentionsSubtitle')} />
      {member ? (
        <SwitchRow
          title={t('settings.server.mentionsTitle')}
          subtitle={t('settings.server.mentionsSubtitle')}
          on={member.mentionsEnabled}
          disabled={saving}
          onToggle={toggle}
        />
      ) : null}
    </div>
  );
}
