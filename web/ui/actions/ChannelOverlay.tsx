import { useId, type ReactNode } from 'react';

export interface ChannelOverlayProps {
  className: string;
  kicker: string;
  title: string;
  /** The line under the title (a count, a hint or the loading text). */
  line: string;
  closeLabel: string;
  onClose: () => void;
  /** Controls between the head and the body (the search's author filter). */
  tools?: ReactNode;
  children: ReactNode;
}

/** The frame of the panels laid over the channel view (pins, search): head with close button and a scrolling body. */
export function ChannelOverlay({ className, kicker, title, line, closeLabel, onClose, tools, children }: ChannelOverlayProps) {
  const titleId = useId();
  return (
    <section className={`channel-overlay glass ${className}`} aria-labelledby={titleId}>
      <header className="channel-overlay-head">
        <div>
          <span className="kicker">{kicker}</span>
          <h3 id={titleId}>{title}</h3>
          <p className="muted channel-overlay-line" aria-live="polite">
            {line}
          </p>
        </div>
        <button
          type="button"
          className="btn btn-ghost is-compact channel-overlay-close"
          aria-label={closeLabel}
          title={closeLabel}
          onClick={onClose}
        >
          ×
        </button>
      </header>
      {tools}
      <div className="channel-overlay-body">{children}</div>
    </section>
  );
}

/** The error state of an overlay: a title and the mapped failure. */
export function OverlayError({ title, message }: { title: string; message: string }) {
  return (
    <div className="channel-overlay-error" role="alert">
      <strong>{title}</strong>
      <p className="muted">{message}</p>
    </div>
  );
}
