// The report dialog: an optional reason of at most 500 characters. While the report is being sent the field
// and the buttons are disabled and neither Escape nor a click outside closes it.
import { useId, useRef, useState, type FormEvent } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { useI18n } from '../../core/i18n';
import { REPORT_REASON_MAX, reportMessage, reportReason, type ReportPlace } from '../../core/messages/messageActions';
import { error as errorToast, info, success } from '../../core/toast/toastStore';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { useMounted } from '../../widgets/useMounted';
import { Field } from '../../widgets/Field';

export interface ReportDialogProps {
  submitting: boolean;
  /** The trimmed reason, or null when none was written. */
  onSubmit: (reason: string | null) => void;
  onClose: () => void;
}

export function ReportDialog({ submitting, onSubmit, onClose }: ReportDialogProps) {
  const { t } = useI18n();
  const titleId = useId();
  const bodyId = useId();
  const fieldId = useId();
  const [text, setText] = useState('');

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (submitting) return;
    onSubmit(reportReason(text));
  };

  return (
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!submitting} className="report-dialog">
      <form onSubmit={submit}>
        <DialogHead
          kicker={t('chat.report.kicker')}
          title={t('chat.report.title')}
          titleId={titleId}
          lead={t('chat.report.body')}
          leadId={bodyId}
        />
        <div className="dialog-body">
          <Field label={t('chat.report.reasonLabel')} htmlFor={fieldId}>
            <textarea
              id={fieldId}
              className="input report-reason"
              rows={4}
              maxLength={REPORT_REASON_MAX}
              placeholder={t('chat.report.placeholder')}
              value={text}
              disabled={submitting}
              data-autofocus
              onChange={(event) => setText(event.target.value.slice(0, REPORT_REASON_MAX))}
            />
            <span className="field-hint report-reason-count" aria-live="polite">
              {text.length} / {REPORT_REASON_MAX}
            </span>
          </Field>
        </div>
        <div className="dialog-foot">
          <button type="button" className="btn btn-secondary" onClick={onClose} disabled={submitting}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="btn btn-primary report-submit" disabled={submitting}>
            {submitting ? t('chat.report.submitting') : t('chat.report.submit')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

/** The report dialog for one message: sends the report, tells the outcome and closes unless it failed. */
export function ReportMessageDialog({ place, messageId, onClose }: { place: ReportPlace; messageId: string; onClose: () => void }) {
  const { t } = useI18n();
  const mounted = useMounted();
  const [submitting, setSubmitting] = useState(false);
  // A second submit before the first one re-rendered the dialog is ignored too.
  const running = useRef(false);
  const submit = (reason: string | null) => {
    if (running.current) return;
    running.current = true;
    setSubmitting(true);
    reportMessage(place, messageId, reason ?? '').then(
      (outcome) => {
        if (outcome === 'sent') success(t('chat.reportSent'));
        else info(t('chat.reportAlreadySent'));
        if (mounted.current) onClose();
      },
      (err: unknown) => {
        warnFailure('[chat] report failed', err);
        errorToast(describeError(err, 'chat.reportFailed'));
        running.current = false;
        if (mounted.current) setSubmitting(false);
      },
    );
  };
  return <ReportDialog submitting={submitting} onSubmit={submit} onClose={onClose} />;
}
