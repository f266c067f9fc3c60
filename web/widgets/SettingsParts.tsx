import type { ReactNode } from 'react';
import './widgets.css';

/** The head of a settings tab: kicker, title and a line of explanation. */
export function SettingsHeader({ kicker, title, subtitle }: { kicker: string; title: string; subtitle?: string }) {
  return (
    <header className="settings-app-header">
      <p className="settings-app-kicker">{kicker}</p>
      <h2 className="settings-app-title">{title}</h2>
      {subtitle ? <p className="settings-app-subtitle">{subtitle}</p> : null}
    </header>
  );
}

interface SwitchRowProps {
  title: string;
  subtitle?: ReactNode;
  on: boolean;
  disabled?: boolean;
  onToggle: () => void;
}

/** A settings row: a title and an explanation beside an on/off switch named by the title. */
export function SwitchRow({ title, subtitle, on, disabled = false, onToggle }: SwitchRowProps) {
  return (
    <div className="settings-app-row">
      <div className="settings-app-row-copy">
        <p className="settings-app-row-title">{title}</p>
        {subtitle ? <p className="settings-app-row-subtitle">{subtitle}</p> : null}
      </div>
      <button
        type="button"
        className={on ? 'toggle-switch is-on' : 'toggle-switch'}
        aria-pressed={on}
        aria-label={title}
        disabled={disabled}
        onClick={onToggle}
      >
        <span className="toggle-switch-thumb" aria-hidden="true" />
      </button>
    </div>
  );
}
