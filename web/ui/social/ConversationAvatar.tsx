// The round mark of a conversation: "GR" for a group, else the first letter of its title.
import type { ConversationSummary } from '../../core/conversations/records';
import { dateLocaleTag, useI18n } from '../../core/i18n';
import { hueOf, initialOf } from '../../widgets/avatarLook';

export function ConversationAvatar({
  summary,
  title,
  size = 36,
}: {
  summary: Pick<ConversationSummary, 'id' | 'type'>;
  title: string;
  size?: number;
}) {
  const { locale } = useI18n();
  const text = summary.type === 'group' ? 'GR' : initialOf(title, dateLocaleTag(locale));
  return (
    <span
      className="avatar conversation-avatar"
      style={{ width: size, height: size, fontSize: Math.round(size * 0.38) }}
      aria-hidden="true"
    >
      <span className="avatar-initial" style={{ background: `hsl(${hueOf(summary.id)} 42% 34%)` }}>
        {text}
      </span>
    </span>
  );
}
