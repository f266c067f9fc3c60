// The open source question of the room's backend (screenSourcePicker.ts), inside the stream settings dialog:
// the screens and the windows as choices, and a cancel. Nothing while no question is open. Being on screen is
// what lets the backend ask at all.
import { useEffect, useRef } from 'react';
import { useI18n } from '../../core/i18n';
import { answerScreenSource, screenSourcePickerShown, useScreenSourcePicker, type ScreenSource } from '../screenSourcePicker';

export function ScreenSourceChoices() {
  const { t } = useI18n();
  const sources = useScreenSourcePicker((state) => state.sources);
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => screenSourcePickerShown(), []);
  useEffect(() => {
    if (sources) first.current?.focus();
  }, [sources]);
  if (!sources) return null;
  const screens = sources.filter((source) => source.kind === 'monitor');
  const windows = sources.filter((source) => source.kind === 'window');
  const label = (source: ScreenSource, index: number) =>
    source.kind === 'window' || source.label ? source.label : t('screenShare.picker.screen', { number: index + 1 });
  const group = (title: string, list: ScreenSource[], offset: number) =>
    list.length === 0 ? null : (
      <div className="screen-source-group" role="group" aria-label={title}>
        <h4 className="muted">{title}</h4>
        <div className="screen-source-list">
          {list.map((source, index) => (
            <button
              key={source.id}
              ref={offset + index === 0 ? first : undefined}
              type="button"
              className="screen-share-choice screen-source-choice"
              data-source-id={source.id}
              onClick={() => answerScreenSource(source)}
            >
              <strong>{label(source, index)}</strong>
              <span className="muted">{t('screenShare.picker.size', { width: source.width, height: source.height })}</span>
            </button>
          ))}
        </div>
      </div>
    );
  return (
    <section className="screen-share-modal-section screen-source-picker">
      <div className="screen-share-modal-row">
        <h3 className="voice-stage-section-title">{t('screenShare.picker.title')}</h3>
        <button type="button" className="btn btn-secondary" onClick={() => answerScreenSource(null)}>
          {t('common.cancel')}
        </button>
      </div>
      {sources.length === 0 ? <p className="muted">{t('screenShare.picker.empty')}</p> : null}
      {group(t('screenShare.picker.screens'), screens, 0)}
      {group(t('screenShare.picker.windows'), windows, screens.length)}
    </section>
  );
}
