// The "Voice & video" tab of the settings: language, voice mode and push-to-talk, the microphone with its
// test and gain, the speaker and its level, and noise suppression.
import { useId, useState, type ReactNode } from 'react';
import { useI18n } from '../../core/i18n';
import { usePreferencesStore, type VoiceActivationMode } from '../../core/preferences/store';
import { SettingsHeader, SwitchRow } from '../../widgets/SettingsParts';
import type { AudioDevice } from './audioDevices';
import { MicrophoneLevelMeter } from './MicrophoneLevelMeter';
import { PushToTalkSettings } from './PushToTalkSettings';
import { useAudioDevices } from './useAudioDevices';
import './voice.css';

const MODES: readonly { mode: VoiceActivationMode; key: string }[] = [
  { mode: 'open-mic', key: 'settings.audio.voiceMode.openMic' },
  { mode: 'push-to-talk', key: 'settings.audio.voiceMode.pushToTalk' },
];

const bounded = (value: string, max: number) => {
  const number = Math.round(Number(value));
  return Number.isFinite(number) ? Math.min(max, Math.max(0, number)) : 0;
};

/** The tab; `localeSection` is the settings' own language chooser, shown first. */
export function AudioSettingsPanel({ localeSection }: { localeSection?: ReactNode }) {
  const { t } = useI18n();
  const ids = useId();
  const mode = usePreferencesStore((state) => state.voiceActivationMode);
  const micDeviceId = usePreferencesStore((state) => state.micDeviceId);
  const outputDeviceId = usePreferencesStore((state) => state.outputDeviceId);
  const inputGain = usePreferencesStore((state) => state.inputGain);
  const outputVolume = usePreferencesStore((state) => state.outputVolume);
  const noiseSuppression = usePreferencesStore((state) => state.noiseSuppressionEnabled);
  const prefs = usePreferencesStore.getState;
  const [testing, setTesting] = useState(false);
  const { devices, pending } = useAudioDevices(testing);

  const deviceName = (device: AudioDevice, key: string) => device.label || t(key, { id: device.deviceId.slice(0, 8) });

  return (
    <div className="settings-tab audio-settings">
      <SettingsHeader kicker={t('settings.audio.kicker')} title={t('settings.audio.title')} subtitle={t('settings.audio.subtitle')} />
      {localeSection}

      <section className="settings-section" aria-labelledby={`${ids}-mode`}>
        <h3 id={`${ids}-mode`} className="settings-section-title">
          {t('settings.audio.voiceModeTitle')}
        </h3>
        <p className="settings-app-row-subtitle">{t('settings.audio.voiceModeSubtitle')}</p>
        <div className="audio-mode-buttons" role="group" aria-labelledby={`${ids}-mode`}>
          {MODES.map((entry) => (
            <button
              key={entry.mode}
              type="button"
              className={entry.mode === mode ? 'btn btn-primary' : 'btn btn-secondary'}
              aria-pressed={entry.mode === mode}
              onClick={() => prefs().setVoiceActivationMode(entry.mode)}
            >
              {t(entry.key)}
            </button>
          ))}
        </div>
        {mode === 'push-to-talk' ? <PushToTalkSettings labelId={`${ids}-ptt`} /> : null}
      </section>

      <section className="settings-section" aria-labelledby={`${ids}-input`}>
        <div className="settings-section-head">
          <h3 id={`${ids}-input`} className="settings-section-title">
            {t('settings.audio.inputTitle')}
          </h3>
          <button
            type="button"
            className={testing ? 'btn btn-secondary is-compact audio-test is-active' : 'btn btn-secondary is-compact audio-test'}
            aria-pressed={testing}
            onClick={() => setTesting((on) => !on)}
          >
            {t(testing ? 'settings.audio.stopMicTest' : 'settings.audio.testMic')}
          </button>
        </div>
        <p className="settings-app-row-subtitle">{t('settings.audio.inputSubtitle')}</p>
        <DeviceField
          id={`${ids}-mic`}
          label={t('settings.audio.inputDevice')}
          value={micDeviceId}
          devices={devices.inputs}
          nameOf={(device) => deviceName(device, 'settings.audio.deviceLabelMic')}
          onChange={(id) => prefs().setMicDeviceId(id)}
        />
        {pending ? (
          <p className="settings-hint" role="status">
            {t('settings.audio.inputAccessPending')}
          </p>
        ) : devices.inputs.length === 0 ? (
          <p className="settings-hint is-error" role="status">
            {t('settings.audio.inputMissing')}
          </p>
        ) : null}
        <MicrophoneLevelMeter deviceId={micDeviceId} active={testing} label={t('settings.audio.testMic')} />
        <PercentField
          id={`${ids}-gain`}
          label={t('settings.audio.inputGain', { value: inputGain })}
          value={inputGain}
          max={200}
          onChange={(value) => prefs().setInputGain(value)}
        />
      </section>

      <section className="settings-section" aria-labelledby={`${ids}-output`}>
        <h3 id={`${ids}-output`} className="settings-section-title">
          {t('settings.audio.outputTitle')}
        </h3>
        <p className="settings-app-row-subtitle">{t('settings.audio.outputSubtitle')}</p>
        <DeviceField
          id={`${ids}-speaker`}
          label={t('settings.audio.outputDevice')}
          value={outputDeviceId}
          devices={devices.outputs}
          nameOf={(device) => deviceName(device, 'settings.audio.deviceLabelSpeaker')}
          onChange={(id) => prefs().setOutputDeviceId(id)}
        />
        <PercentField
          id={`${ids}-volume`}
          label={t('settings.audio.outputGain', { value: outputVolume })}
          value={outputVolume}
          max={100}
          onChange={(value) => prefs().setOutputVolume(value)}
        />
      </section>

      <SwitchRow
        title={t('settings.audio.noiseSuppressionTitle')}
        subtitle={t('settings.audio.noiseSuppressionSubtitle')}
        on={noiseSuppression}
        onToggle={() => prefs().setNoiseSuppressionEnabled(!noiseSuppression)}
      />
    </div>
  );
}

interface DeviceFieldProps {
  id: string;
  label: string;
  value: string | null;
  devices: readonly AudioDevice[];
  nameOf: (device: AudioDevice) => string;
  onChange: (deviceId: string | null) => void;
}

/** A device chooser: "Default" (no device id) and every listed device. */
function DeviceField({ id, label, value, devices, nameOf, onChange }: DeviceFieldProps) {
  const { t } = useI18n();
  return (
    <div className="field">
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      <select id={id} className="input settings-select" value={value ?? ''} onChange={(event) => onChange(event.target.value || null)}>
        <option value="">{t('common.default')}</option>
        {devices.map((device) => (
          <option key={device.deviceId} value={device.deviceId}>
            {nameOf(device)}
          </option>
        ))}
      </select>
    </div>
  );
}

/** A percentage slider from 0 to `max`, in whole steps. */
function PercentField({
  id,
  label,
  value,
  max,
  onChange,
}: {
  id: string;
  label: string;
  value: number;
  max: number;
  onChange: (value: number) => void;
}) {
  return (
    <div className="field">
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        type="range"
        min={0}
        max={max}
        step={1}
        value={value}
        aria-valuetext={`${value}%`}
        onChange={(event) => onChange(bounded(event.target.value, max))}
      />
    </div>
  );
}
