import { badgeText } from './badge';
import './widgets.css';

interface CountBadgeProps {
  count: number;
  /** "mention" draws the danger fill, "count" the quiet one. */
  tone?: 'mention' | 'count';
  className?: string;
}

/**
 * A pill with a count ("99+" above 99); renders nothing at 0. It is hidden from assistive technology:
 * the control it sits on names the count in its own accessible name.
 */
export function CountBadge({ count, tone = 'count', className }: CountBadgeProps) {
  const text = badgeText(count);
  if (text === null) return null;
  const classes = ['count-badge', `is-${tone}`, className].filter(Boolean).join(' ');
  return (
    <span className={classes} aria-hidden="true">
      {text}
    </span>
  );
}
