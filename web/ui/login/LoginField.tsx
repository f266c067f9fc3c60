import type { ReactNode } from 'react';

/** One labelled field of the login form: the label, the input it names and what stands below it. */
export function LoginField({
  inputId,
  label,
  children,
  below,
}: {
  inputId: string;
  label: string;
  children: ReactNode;
  below?: ReactNode;
}) {
  return (
    <div className="field">
      <label className="field-label" htmlFor={inputId}>
        {label}
      </label>
      {children}
      {below}
    </div>
  );
}
