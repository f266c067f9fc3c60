import { useId } from 'react';
import { useI18n } from '../../core/i18n';
import type { LocalePreference } from '../../core/preferences/store';
import { SettingsHeader } from '../../widgets/SettingsParts';
import { Field } from '../../widgets/Field';

const LOCALE_CHOICES: readonly { value: LocalePreference; key: string }[] = [
  { value: 'system', key: 'settings.audio.locale.system' },
  { value: 'tr', key: 'settings.audio.locale.tr' },
  { value: 'en', key: 'settings.audio.locale.en' },
];

const isLocalePreference = (value: string): value is LocalePreference => LOCALE_CHOICES.some((choice) => choice.value === value);

/** The voice and video tab. Its device and push-to-talk controls belong to the voice views; here the language. */
export function AudioTab() {
  const { t } = useI18n();
  return (
    <div className="settings-tab">
      <SettingsHeader kicker={t('settings.audio.kicker')} title={t('settings.audio.title')} subtitle={t('settings.audio.subtitle')} />
      <LocaleSection />
    </div>
  );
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
