import './brandMark.css';

/**
 * The product mark: a bright core inside two tilted orbits, drawn in the accent colours. It is 18 px
 * square (the title bar's size); a class given by the caller sets another size.
 */
export function BrandMark({ className }: { className?: string }) {
  return (
    <span className={className ? `desktop-titlebar-mark ${className}` : 'desktop-titlebar-mark'} aria-hidden="true">
      <span className="desktop-titlebar-mark-orbit desktop-titlebar-mark-orbit-a" />
      <span className="desktop-titlebar-mark-orbit desktop-titlebar-mark-orbit-b" />
      <span className="desktop-titlebar-mark-core" />
    </span>
  );
}
