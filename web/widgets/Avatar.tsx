import { dateLocaleTag, useI18n } from '../core/i18n';
import { presenceAppearance } from '../core/presence/presence';
import type { Presence } from '../core/presence/values';
import { serviceAddress } from '../core/urls';
import { hueOf, initialOf } from './avatarLook';
import './widgets.css';

interface AvatarProps {
  /** The user id: the colour of the initials follows it. */
  id: string;
  /** The shown name; its first letter stands in for a missing image. */
  name: string;
  imageUrl?: string | null;
  /** Draws the presence dot; its label is the presence's name. */
  presence?: Presence | null;
  /** Diameter in pixels (default 36). */
  size?: number;
  className?: string;
}

/** A round avatar: the image, else the first letter on a colour of the id; optionally a presence dot. */
export function Avatar({ id, name, imageUrl, presence, size = 36, className }: AvatarProps) {
  const { t, locale } = useI18n();
  const look = presence ? presenceAppearance(presence) : null;
  const classes = ['avatar', className].filter(Boolean).join(' ');
  return (
    <span className={classes} style={{ width: size, height: size, fontSize: Math.round(size * 0.42) }}>
      {serviceAddress(imageUrl) ? (
        <img className="avatar-image" src={serviceAddress(imageUrl)!} alt="" draggable={false} />
      ) : (
        <span className="avatar-initial" style={{ background: `hsl(${hueOf(id)} 42% 34%)` }} aria-hidden="true">
          {initialOf(name, dateLocaleTag(locale))}
        </span>
      )}
      {look ? <span className="avatar-presence" role="img" aria-label={t(look.labelKey)} style={{ background: look.color }} /> : null}
    </span>
  );
}
