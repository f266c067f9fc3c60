import { useId, useState, type FormEvent, type ReactNode } from 'react';
import { useI18n } from '../core/i18n';
import { Dialog, DialogHead } from './Dialog';
import { useSubmission } from './useSubmission';
import { Field } from './Field';

/** The confirmation asks for this exact text (surrounding spaces aside) before it can be confirmed. */
export interface TypedConfirmation {
  expected: string;
  label: string;
  hint: string;
}

interface ConfirmDialogProps {
  kicker: string;
  title: string;
  body: string;
  /** A card under the body: what is affected and what happens to it. */
  detail?: ReactNode;
  confirmLabel: string;
  busyLabel: string;
  /** Draws the confirm button as a destructive action. */
  danger?: boolean;
  typed?: TypedConfirmation;
  /** Runs the action; the dialog stays open (and can be tried again) when it rejects. */
  onConfirm: () => Promise<void>;
  onClose: () => void;
}

/** Whether the typed text confirms: it equals the expected text exactly once surrounding spaces are dropped. */
export function typedTextMatches(typed: string, expected: string): boolean {
  return typed.trim() === expected;
}

/**
 * A confirmation for an action that cannot be taken back. With `typed`, the confirm button stays disabled
 * until the field holds the expected text; Enter confirms, Escape cancels (not while the action runs).
 */
export function ConfirmDialog(props: ConfirmDialogProps) {
  const { kicker, title, body, detail, confirmLabel, busyLabel, danger, typed, onConfirm, onClose } = props;
  const { t } = useI18n();
  const titleId = useId();
  const bodyId = useId();
  const fieldId = useId();
  const hintId = useId();
  const [text, setText] = useState('');
  const { running, submit: run } = useSubmission(onClose);
  const allowed = !running && (!typed || typedTextMatches(text, typed.expected));

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (allowed) run(onConfirm);
  };

  return (
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!running} className="confirm-dialog">
      <form onSubmit={submit}>
        <DialogHead kicker={kicker} title={title} titleId={titleId} lead={body} leadId={bodyId} />
        <div className="dialog-body">
          {detail ? <div className="card confirm-detail">{detail}</div> : null}
          {typed ? (
            <Field label={typed.label} htmlFor={fieldId}>
              <input
                id={fieldId}
                className="input"
                name="confirmation"
                autoComplete="off"
                spellCheck={false}
                value={text}
                disabled={running}
                aria-describedby={hintId}
                data-autofocus
                onChange={(e) => setText(e.target.value)}
              />
              <span id={hintId} className="field-hint">
                {typed.hint}
              </span>
            </Field>
          ) : null}
        </div>
        <div className="dialog-foot">
          <button type="button" className="btn btn-secondary" onClick={onClose} disabled={running}>
            {t('common.cancel')}
          </button>
          <button type="submit" className={danger ? 'btn btn-danger confirm-submit' : 'btn btn-primary confirm-submit'} disabled={!allowed}>
            {running ? busyLabel : confirmLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
