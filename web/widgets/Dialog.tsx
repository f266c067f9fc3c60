import { useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useFocusScope } from './useFocusScope';

interface DialogProps {
  labelledBy: string;
  describedBy?: string;
  onClose?: () => void;
  /** Escape and backdrop close only while this is true (e.g. not while a request runs). */
  dismissible?: boolean;
  className?: string;
  children: ReactNode;
}

/** Centred modal panel: focus moves in and is trapped, and returns where it was on close. */
export function Dialog({ labelledBy, describedBy, onClose, dismissible = true, className, children }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  useFocusScope(panel, { onEscape: dismissible && onClose ? onClose : undefined });

  return createPortal(
    <div
      className="dialog-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && dismissible) onClose?.();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        aria-describedby={describedBy}
        tabIndex={-1}
        className={className ? `dialog ${className}` : 'dialog'}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}

interface DialogHeadProps {
  /** The small line above the title. */
  kicker?: ReactNode;
  /** More classes of the kicker ("as-written": other people's text, shown as they wrote it). */
  kickerClassName?: string;
  title: ReactNode;
  /** The id the dialog is labelled by. */
  titleId: string;
  titleClassName?: string;
  /** The sentence under the title. */
  lead?: ReactNode;
  /** The id the dialog is described by, when the lead describes it. */
  leadId?: string;
  /** What else belongs to the head (a version line, a chip). */
  children?: ReactNode;
}

/** The head of a dialog: kicker, title and lead, in the dialog's look. */
export function DialogHead({ kicker, kickerClassName, title, titleId, titleClassName, lead, leadId, children }: DialogHeadProps) {
  return (
    <div className="dialog-head">
      {kicker ? <span className={kickerClassName ? `kicker ${kickerClassName}` : 'kicker'}>{kicker}</span> : null}
      <h2 id={titleId} className={titleClassName}>
        {title}
      </h2>
      {lead ? (
        <p id={leadId} className="muted">
          {lead}
        </p>
      ) : null}
      {children}
    </div>
  );
}
