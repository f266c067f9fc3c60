import { useI18n } from '../../core/i18n';

export interface ChannelHeaderProps {
  name: string;
  /** The channel's topic, else the server's focus text. */
  description: string;
  memberCount: number;
  search: string;
  onSearchChange: (text: string) => void;
  onSearchClear: () => void;
  pinsOpen: boolean;
  onTogglePins: () => void;
}

export function ChannelHeader({
  name,
  description,
  memberCount,
  search,
  onSearchChange,
  onSearchClear,
  pinsOpen,
  onTogglePins,
}: ChannelHeaderProps) {
  const { t } = useI18n();
  return (
    <header className="channel-header">
      <div className="channel-header-title">
        <span className="channel-header-hash" aria-hidden="true">
          #
        </span>
        <h2 className="channel-header-name">{name}</h2>
        <span className="channel-header-divider" aria-hidden="true" />
        <span className="channel-header-topic">{description}</span>
      </div>
      <div className="channel-header-tools">
        <div className="channel-search">
          <input
            className="input channel-search-input"
            type="search"
            value={search}
            placeholder={t('chat.search.placeholder')}
            aria-label={t('chat.search.placeholder')}
            onChange={(event) => onSearchChange(event.target.value)}
          />
          {search ? (
            <button
              type="button"
              className="btn btn-ghost is-compact channel-search-clear"
              aria-label={t('chat.search.clear')}
              onClick={onSearchClear}
            >
              ×
            </button>
          ) : null}
        </div>
        <button
          type="button"
          className={`btn btn-secondary is-compact channel-pins-toggle${pinsOpen ? ' is-active' : ''}`}
          aria-pressed={pinsOpen}
          aria-label={t('chat.pins.title')}
          title={t('chat.pins.title')}
          onClick={onTogglePins}
        >
          <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
            <path
              d="M10.5 1.5 14.5 5.5 12 6.5 9.5 9 10 12.5 8.5 14 6 11.5 2.5 15 1 15 1 13.5 4.5 10 2 7.5 3.5 6 7 6.5 9.5 4z"
              fill="currentColor"
            />
          </svg>
        </button>
        <span className="pill channel-member-count">{t('common.membersCount', { count: memberCount })}</span>
      </div>
    </header>
  );
}
