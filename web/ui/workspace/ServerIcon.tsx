import { dateLocaleTag, useI18n } from '../../core/i18n';
import type { Server } from '../../core/servers/records';
import { serviceAddress } from '../../core/urls';
import { twoInitials } from '../../widgets/avatarLook';

/** A server's icon, or the first letters of the first two words of its name. */
export function ServerIcon({ server, className }: { server: Pick<Server, 'name' | 'iconUrl'>; className?: string }) {
  const { locale } = useI18n();
  const classes = ['server-icon', className].filter(Boolean).join(' ');
  const icon = serviceAddress(server.iconUrl);
  if (icon) {
    return (
      <span className={classes}>
        <img src={icon} alt="" draggable={false} />
      </span>
    );
  }
  // The initials are drawn by the style sheet: they stand for the name, which the control carries as its
  // accessible name, and are no text of their own.
  return <span className={`${classes} is-initials`} aria-hidden="true" data-initials={twoInitials(server.name, dateLocaleTag(locale))} />;
}
