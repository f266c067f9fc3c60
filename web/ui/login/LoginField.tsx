import type { ReactNode } from 'react';
import { Field } from '../../widgets/Field';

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
    <Field label={label} htmlFor={inputId}>
      {children}
      {below}
    </Field>
  );
}
