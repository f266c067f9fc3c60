// The rename dialog of a group: the current name to edit, at most 64 characters, never empty.
import { useId, useState, type FormEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { useSubmission } from '../../widgets/useSubmission';
import { groupNameTooLong } from './groupNames';
import { GroupNameField } from './GroupNameField';

export interface RenameGroupDialogProps {
  currentName: string;
  /** Gets the trimmed name; the dialog stays open when it rejects. */
  onSubmit: (name: string) => Promise<void>;
  onClose: () => void;
}

export function RenameGroupDialog({ currentName, onSubmit, onClose }: RenameGroupDialogProps) {
  const { t } = useI18n();
  const titleId = useId();
  const bodyId = useId();
  const [name, setName] = useState(currentName);
  const { running: submitting, submit: run } = useSubmission(onClose);
  const tooLong = groupNameTooLong(name);
  const allowed = !submitting && name.trim() !== '' && !tooLong;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (allowed) run(() => onSubmit(name.trim()));
  };

  return (
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!submitting} className="rename-group">
      <form onSubmit={submit}>
        <DialogHead
          kicker={t('social.rename.kicker')}
          title={t('social.rename.title')}
          titleId={titleId}
          lead={t('social.rename.body')}
          leadId={bodyId}
        />
        <div className="dialog-body">
          <div className="field">
            <span className="kicker">{t('social.rename.headingKicker')}</span>
            <GroupNameField
              label={t('social.rename.heading')}
              placeholder={t('social.rename.placeholder')}
              limitText={t('social.rename.nameLimit')}
              value={name}
              disabled={submitting}
              className="rename-group-name"
              autoFocus
              onChange={setName}
            />
          </div>
        </div>
        <div className="dialog-foot">
          <button type="button" className="btn btn-secondary" onClick={onClose} disabled={submitting}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="btn btn-primary rename-group-submit" disabled={!allowed}>
            {submitting ? t('social.rename.saving') : t('social.rename.submit')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
