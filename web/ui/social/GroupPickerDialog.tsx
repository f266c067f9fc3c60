// The group picker: an optional name and the friends to take, ticked in any order. Creating a group,
// adding people to one and turning a direct conversation into a group all use it.
import { useId, useMemo, useState, type FormEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { revealHiddenCharacters } from '../../core/otherText';
import { Avatar } from '../../widgets/Avatar';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { useSubmission } from '../../widgets/useSubmission';
import { groupNameTooLong } from './groupNames';
import { GroupNameField } from './GroupNameField';
import { byDisplayName, type Contact } from './socialLooks';

export interface GroupPickerDialogProps {
  title: string;
  description: string;
  confirmLabel: string;
  contacts: readonly Contact[];
  /** Gets the ticked ids in the order they were ticked and the trimmed name (empty when none); the dialog stays open when it rejects. */
  onSubmit: (userIds: string[], name: string) => Promise<void>;
  onClose: () => void;
}

export function GroupPickerDialog({ title, description, confirmLabel, contacts, onSubmit, onClose }: GroupPickerDialogProps) {
  const { t, locale } = useI18n();
  const titleId = useId();
  const bodyId = useId();
  const [name, setName] = useState('');
  const [chosen, setChosen] = useState<string[]>([]);
  const { running: submitting, submit: run } = useSubmission(onClose);
  const people = useMemo(() => byDisplayName(contacts, locale), [contacts, locale]);
  const tooLong = groupNameTooLong(name);
  const allowed = !submitting && chosen.length > 0 && !tooLong;

  const toggle = (userId: string) => setChosen((list) => (list.includes(userId) ? list.filter((id) => id !== userId) : [...list, userId]));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (allowed) run(() => onSubmit(chosen, name.trim()));
  };

  return (
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!submitting} className="group-picker">
      <form onSubmit={submit}>
        <DialogHead kicker={t('social.groupPicker.kicker')} title={title} titleId={titleId} lead={description} leadId={bodyId} />
        <div className="dialog-body">
          <div className="field">
            <div className="group-picker-name-head">
              <span className="kicker">{t('social.groupPicker.optionalKicker')}</span>
              <span className="pill group-picker-count">{t('social.groupPicker.selectedCount', { count: chosen.length })}</span>
            </div>
            <GroupNameField
              label={t('social.groupPicker.nameTitle')}
              placeholder={t('social.groupPicker.namePlaceholder')}
              limitText={t('social.groupPicker.nameLimit')}
              value={name}
              disabled={submitting}
              className="group-picker-name"
              onChange={setName}
            />
          </div>
          <fieldset className="group-picker-people">
            <legend>
              <span className="kicker">{t('social.groupPicker.friendsKicker')}</span>
              <span className="group-picker-people-title">{t('social.groupPicker.peopleTitle')}</span>
            </legend>
            {people.length === 0 ? (
              <p className="muted group-picker-empty">{t('social.groupPicker.empty')}</p>
            ) : (
              <ul className="group-picker-list" aria-label={t('social.groupPicker.peopleAria')}>
                {people.map((person) => (
                  <li key={person.userId}>
                    <label className="group-picker-person">
                      <input
                        type="checkbox"
                        checked={chosen.includes(person.userId)}
                        disabled={submitting}
                        onChange={() => toggle(person.userId)}
                      />
                      <Avatar id={person.userId} name={person.displayName} imageUrl={person.avatarUrl} presence={person.status} size={28} />
                      <span className="group-picker-person-name">{revealHiddenCharacters(person.displayName)}</span>
                      <span className="group-picker-person-handle">@{person.username}</span>
                    </label>
                  </li>
                ))}
              </ul>
            )}
          </fieldset>
        </div>
        <div className="dialog-foot">
          <button type="button" className="btn btn-secondary" onClick={onClose} disabled={submitting}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="btn btn-primary group-picker-confirm" disabled={!allowed}>
            {submitting ? t('social.groupPicker.saving') : confirmLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
