import { useId } from 'react';
import { useI18n } from '../../core/i18n';
import { NOTE_MAX_LENGTH, type MemberNote } from './useMemberNote';

interface NoteFieldProps {
  note: MemberNote;
  title: string;
  hint: string;
  loadingText: string;
  placeholder: string;
  savingText: string;
  /** Shown instead of the placeholder when the note could not be loaded. */
  loadFailedText?: string;
}

/** The private note: a field of at most 512 characters with its counter, saved when it loses focus. */
export function NoteField({ note, title, hint, loadingText, placeholder, savingText, loadFailedText }: NoteFieldProps) {
  const { t } = useI18n();
  const id = useId();
  const failed = note.loadFailed && loadFailedText;
  return (
    <div className="member-card-section">
      <div className="member-card-section-head">
        <label className="kicker" htmlFor={id}>
          {title}
        </label>
        <span className="muted note-counter">{hint}</span>
      </div>
      <textarea
        id={id}
        className="input note-field"
        aria-label={t('members.popout.noteAria')}
        value={note.value}
        maxLength={NOTE_MAX_LENGTH}
        placeholder={note.loading ? loadingText : failed ? loadFailedText : placeholder}
        disabled={note.loading || note.loadFailed}
        onChange={(event) => note.setValue(event.target.value)}
        onBlur={() => void note.save()}
      />
      {failed ? <span className="moderation-error">{loadFailedText}</span> : null}
      <span className="note-counter" aria-live="polite">
        {note.saving ? savingText : `${note.value.length}/${NOTE_MAX_LENGTH}`}
      </span>
    </div>
  );
}
