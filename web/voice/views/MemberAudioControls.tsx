// A member's audio for the user alone, in one server: the playback volume (0 to 200 %) and, when the menu
// offers it, "Mute only for me" (the menu's style draws its check mark). A change reaches a running session
// at once through the preferences.
import { useI18n } from '../../core/i18n';
import { clampMemberVolume, isMemberLocallyMuted, memberVolume, usePreferencesStore } from '../../core/preferences/store';

/** The slider's value as a volume: an integer, or 100 for anything that is not a number. */
export function volumeFromInput(value: string): number {
  const parsed = Number.parseInt(value, 10);
  return Number.isNaN(parsed) ? 100 : parsed;
}

export interface MemberAudioControlsProps {
  serverId: string;
  userId: string;
  /** Flips the local mute (and says so); without it the entry is not shown. */
  onToggleLocalMute?: () => void;
}

export function MemberAudioControls({ serverId, userId, onToggleLocalMute }: MemberAudioControlsProps) {
  const { t } = useI18n();
  const volume = usePreferencesStore((state) => clampMemberVolume(memberVolume(state, serverId, userId)));
  const muted = usePreferencesStore((state) => isMemberLocallyMuted(state, serverId, userId));
  return (
    <>
      <label className="member-menu-volume">
        <span className="member-menu-volume-head">
          <span>{t('moderation.audio.volume')}</span>
          <span className="mono">{volume}%</span>
        </span>
        <input
          type="range"
          min={0}
          max={200}
          step={1}
          value={volume}
          aria-label={t('moderation.audio.volumeAria')}
          aria-valuetext={`${volume}%`}
          onChange={(event) => usePreferencesStore.getState().setMemberVolume(serverId, userId, volumeFromInput(event.target.value))}
        />
      </label>
      {onToggleLocalMute ? (
        <button
          type="button"
          role="menuitemcheckbox"
          aria-checked={muted}
          data-entry="local-mute"
          tabIndex={-1}
          className="menu-item"
          onClick={onToggleLocalMute}
        >
          {t('moderation.audio.localMute')}
        </button>
      ) : null}
    </>
  );
}
