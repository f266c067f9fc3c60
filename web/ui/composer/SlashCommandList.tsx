import { useI18n } from '../../core/i18n';
import { serviceAddress } from '../../core/urls';
import type { Command } from '../../core/servers/records';
import { commandSyntax } from './slashCommands';

export function SlashCommandList({
  commands,
  active,
  onPick,
}: {
  commands: readonly Command[];
  active: number;
  onPick: (command: Command) => void;
}) {
  const { t } = useI18n();
  if (commands.length === 0) return null;
  return (
    <div className="suggestion-list slash-list">
      <div className="suggestion-section">{t('chat.slashSuggestions.title')}</div>
      <ul role="listbox" aria-label={t('chat.slashSuggestions.aria')}>
        {commands.map((command, index) => (
          <li
            key={command.id}
            role="option"
            aria-selected={index === active}
            className={`suggestion slash-suggestion${index === active ? ' is-active' : ''}`}
            onMouseDown={(event) => {
              event.preventDefault();
              onPick(command);
            }}
          >
            <span className="suggestion-avatar" aria-hidden="true">
              {serviceAddress(command.botAvatarUrl) ? (
                <img src={serviceAddress(command.botAvatarUrl)!} alt="" />
              ) : (
                command.name.slice(0, 1).toUpperCase()
              )}
            </span>
            <span className="suggestion-label">/{command.name}</span>
            <span className="suggestion-secondary">{command.botDisplayName}</span>
            <span className="slash-syntax mono">{commandSyntax(command)}</span>
            <span className="slash-description">{command.description}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function ResolvedCommandBar({ command }: { command: Command }) {
  return (
    <div className="resolved-command">
      <span className="resolved-command-bot">{command.botDisplayName}</span>
      <span className="resolved-command-syntax mono">{commandSyntax(command)}</span>
      <span className="resolved-command-description">{command.description}</span>
    </div>
  );
}
