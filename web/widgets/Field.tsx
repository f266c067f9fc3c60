import { useId, type ReactNode } from 'react';

interface FieldProps {
  label: ReactNode;
  /** The id of the control the label names; without one the label is the caption of what follows. */
  htmlFor?: string;
  className?: string;
  /**
   * The control, and what goes under it (a hint, an error). Given as a function, it receives the id the label
   * names, made here when `htmlFor` is not given.
   */
  children: ReactNode | ((id: string) => ReactNode);
}

/** A labelled field: the label above its control, in the look of every form. */
export function Field({ label, htmlFor, className, children }: FieldProps) {
  const ownId = useId();
  const named = typeof children === 'function';
  const id = htmlFor ?? (named ? ownId : undefined);
  return (
    <div className={className ? `field ${className}` : 'field'}>
      {id ? (
        <label className="field-label" htmlFor={id}>
          {label}
        </label>
      ) : (
        <span className="field-label">{label}</span>
      )}
      {typeof children === 'function' ? children(id ?? ownId) : children}
    </div>
  );
}
