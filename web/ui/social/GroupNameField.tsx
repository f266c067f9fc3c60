// The group name field of the group dialogs: a label, the input and, above 64 characters, the refusal.
import { useId } from 'react';
import { groupNameTooLong } from './groupNames';

export interface GroupNameFieldProps {
  label: string;
  placeholder: string;
  /** The refusal shown for a name that is too long. */
  limitText: string;
  value: string;
  disabled: boolean;
  className: string;
  autoFocus?: boolean;
  onChange: (value: string) => void;
}

export function GroupNameField({ label, placeholder, limitText, value, disabled, className, autoFocus, onChange }: GroupNameFieldProps) {
  const fieldId = useId();
  const errorId = useId();
  const tooLong = groupNameTooLong(value);
  return (
    <>
      <label className="field-label" htmlFor={fieldId}>
        {label}
      </label>
      <input
        id={fieldId}
        className={`input ${className}`}
        name="groupName"
        autoComplete="off"
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        data-autofocus={autoFocus || undefined}
        aria-invalid={tooLong || undefined}
        aria-describedby={tooLong ? errorId : undefined}
        onChange={(event) => onChange(event.target.value)}
      />
      {tooLong ? (
        <span id={errorId} className={`field-error ${className}-error`}>
          {limitText}
        </span>
      ) : null}
    </>
  );
}
