import { useId } from 'react';
import { useI18n } from '../../core/i18n';
import type { LocalePreference } from '../../core/preferences/store';
import { Field } from '../../widgets/Field';
import { AudioSettingsSlot } from '../workspace/slots';

const LOCALE_CHOICES: readonly { value: LocalePreference; key: string }[] = [
  { value: 'system', key: 'settings.audio.locale.system' },
  { value: 'tr', key: 'settings.audio.locale.tr' },
  { value: 'en', key: 'settings.audio.locale.en' },
];

const isLocalePreference = (value: string): value is LocalePreference => LOCALE_CHOICES.some((choice) => choice.value === value);

/** The voice and video tab: the voice views' audio panel, with the language chooser of the settings first. */
export function AudioTab() {
  return <AudioSettingsSlot localeSection={<LocaleSection />} />;
}

export function LocaleSection() {
  const { t, localePreference, setLocalePreference } = useI18n();
  const selectId = useId();
  return (
    <section className="settings-section" aria-labelledby={`${selectId}-title`}>
      <h3 id={`${selectId}-title`} className="settings-section-title">
        {t('settings.audio.localeTitle')}
      </h3>
      <p className="settings-app-row-subtitle">{t('settings.audio.localeSubtitle')}</p>
      <Field label={t('settings.audio.localeLabel')} htmlFor={selectId} className="settings-locale-field">
        <select
          id={selectId}
          className="input settings-select"
          value={localePreference}
          onChange={(event) => {
            if (isLocalePreference(event.target.value)) setLocalePreference(event.target.value);
          }}
        >
          {LOCALE_CHOICES.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {t(choice.key)}
            </option>
          ))}
        </select>
      </Field>
    </section>
  );
}
