// The mention suggestions under a text area: users first, then roles. A mouse press picks an item without
// taking the focus from the text area.
import { useI18n } from '../../core/i18n';
import { serviceAddress } from '../../core/urls';
import { memberColor } from '../../core/servers/memberGroups';
import type { Role } from '../../core/servers/records';
import { memberStatus, useServerStore } from '../../core/servers/serverStore';
import type { MentionEditor, SuggestionItem } from './useMentionEditor';

export function MentionSuggestionList({ editor, roles }: { editor: MentionEditor; roles: readonly Role[] }) {
  const { t } = useI18n();
  const statuses = useServerStore((state) => state.memberStatuses);
  if (!editor.open) return null;
  const row = (item: SuggestionItem, index: number) => {
    const active = index === editor.active;
    const pick = (event: React.MouseEvent) => {
      event.preventDefault();
      editor.apply(item);
    };
    if (item.kind === 'user') {
      const { member } = item;
      const label = item.choice.label;
      const color = memberColor(member, roles) ?? undefined;
      return (
        <li
          key={`u:${member.userId}`}
          role="option"
          aria-selected={active}
          className={`suggestion${active ? ' is-active' : ''}`}
          onMouseDown={pick}
        >
          <span className="suggestion-avatar" aria-hidden="true">
            {serviceAddress(member.avatarUrl) ? <img src={serviceAddress(member.avatarUrl)!} alt="" /> : label.slice(0, 1).toUpperCase()}
            <span className={`presence-dot is-${memberStatus({ memberStatuses: statuses }, member)}`} />
          </span>
          <span className="suggestion-label" style={{ color }}>
            {label}
          </span>
          <span className="suggestion-secondary">@{member.username}</span>
        </li>
      );
    }
    const { role } = item;
    return (
      <li
        key={`r:${role.id}`}
        role="option"
        aria-selected={active}
        className={`suggestion${active ? ' is-active' : ''}`}
        onMouseDown={pick}
      >
        <span className="suggestion-dot" style={{ background: role.colorHex ?? '#8e97ab' }} aria-hidden="true" />
        <span className="suggestion-label">{role.name}</span>
        <span className="suggestion-secondary">{t('mentions.roleTypeLabel')}</span>
      </li>
    );
  };
  return (
    <div className="suggestion-list" role="listbox" aria-label={t('mentions.listAria')}>
      {editor.users.length > 0 ? (
        <>
          <div className="suggestion-section" aria-hidden="true">
            {t('mentions.section.users')}
          </div>
          <ul role="group" aria-label={t('mentions.section.users')}>
            {editor.users.map((item, index) => row(item, index))}
          </ul>
        </>
      ) : null}
      {editor.roles.length > 0 ? (
        <>
          <div className="suggestion-section" aria-hidden="true">
            {t('mentions.section.roles')}
          </div>
          <ul role="group" aria-label={t('mentions.section.roles')}>
            {editor.roles.map((item, index) => row(item, editor.users.length + index))}
          </ul>
        </>
      ) : null}
    </div>
  );
}
