import { useId, useRef, useState } from 'react';
import { serverApi } from '../../../core/api';
import { useI18n } from '../../../core/i18n';
import type { CustomEmoji } from '../../../core/servers/emojis';
import { error as showError, success } from '../../../core/toast/toastStore';
import { serviceAddress } from '../../../core/urls';
import { uploadThroughSession } from '../../../desktop/storageUpload';
import { attempt, reloadStructure } from '../adminActions';
import { SectionHead } from '../adminParts';
import { useServerEmojis } from './useServerLists';
import {
  EMOJI_IMAGE_TYPES,
  EMOJI_NAME_MAX,
  emojiNameProblem,
  imageFileProblem,
  isAnimatedEmojiFile,
  normalizeEmojiName,
} from './settingsRules';
import { Field } from '../../../widgets/Field';

/** Upload, rename and delete the server's emojis; external ones are listed for reference. */
export function EmojisTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const nameId = useId();
  const picker = useRef<HTMLInputElement>(null);
  const list = useServerEmojis(serverId);
  const emojis = list.items;
  const [name, setName] = useState('');
  const [file, setFile] = useState<File | null>(null);
  const [creating, setCreating] = useState(false);

  const clear = () => {
    setName('');
    setFile(null);
    if (picker.current) picker.current.value = '';
  };

  const create = async () => {
    if (!file) return void showError(t('serverSettings.emojis.fileRequired'));
    const problem = emojiNameProblem(name, 'serverSettings.emojis.nameRequired') ?? imageFileProblem(file, EMOJI_IMAGE_TYPES);
    if (problem) return void showError(problem);
    setCreating(true);
    const done = await attempt(async () => {
      const stored = await uploadThroughSession(file, (info) => serverApi.createEmojiUploadSession(serverId, info));
      await serverApi.createEmoji(serverId, { name: name.trim(), objectKey: stored.objectKey, isAnimated: isAnimatedEmojiFile(file) });
    }, 'serverSettings.emojiCreateFailed');
    setCreating(false);
    if (!done) return;
    success(t('serverSettings.emojis.createSuccess'));
    clear();
    void list.reload();
    void reloadStructure(serverId);
  };

  const local = emojis?.filter((emoji) => !emoji.isExternal) ?? [];
  const external = emojis?.filter((emoji) => emoji.isExternal) ?? [];
  return (
    <div className="settings-tab emojis-tab">
      <div className="card admin-card">
        <SectionHead
          title={t('serverSettings.emojis.createTitle')}
          body={t('serverSettings.emojis.createBody')}
          chip={t('serverSettings.emojis.createChip')}
        />
        <Field label={t('serverSettings.emojis.nameLabel')} htmlFor={nameId}>
          <input
            id={nameId}
            className="input"
            value={name}
            maxLength={EMOJI_NAME_MAX}
            placeholder={t('serverSettings.emojis.namePlaceholder')}
            autoComplete="off"
            spellCheck={false}
            disabled={creating}
            onChange={(e) => setName(normalizeEmojiName(e.target.value))}
          />
        </Field>
        <Field label={t('serverSettings.emojis.fileLabel')}>
          <div className="admin-actions">
            <input
              ref={picker}
              type="file"
              hidden
              accept={EMOJI_IMAGE_TYPES.join(',')}
              data-picker="emoji"
              onChange={(e) => setFile(e.target.files?.[0] ?? null)}
            />
            <button type="button" className="btn btn-secondary" disabled={creating} onClick={() => picker.current?.click()}>
              {t(file ? 'serverSettings.emojis.changeFile' : 'serverSettings.emojis.selectFile')}
            </button>
            <span className="muted emoji-file-name">{file ? file.name : t('serverSettings.emojis.noFile')}</span>
          </div>
        </Field>
        <div className="admin-actions">
          <button type="button" className="btn btn-ghost" disabled={creating} onClick={clear}>
            {t('serverSettings.emojis.clear')}
          </button>
          <button type="button" className="btn btn-primary" disabled={creating} onClick={() => void create()}>
            {t(creating ? 'serverSettings.emojis.createBusy' : 'serverSettings.emojis.create')}
          </button>
        </div>
      </div>

      <div className="card admin-card">
        <SectionHead title={t('serverSettings.emojis.catalogTitle')} body={t('serverSettings.emojis.catalogBody')} />
        {emojis === null ? (
          <p className="muted">{t(list.failed ? 'serverSettings.emojisLoadFailed' : 'serverSettings.emojis.loading')}</p>
        ) : local.length === 0 ? (
          <p className="muted">{t('serverSettings.emojis.empty')}</p>
        ) : (
          <ul className="admin-list">
            {local.map((emoji) => (
              <EmojiRow key={emoji.id} serverId={serverId} emoji={emoji} onChanged={() => void list.reload()} />
            ))}
          </ul>
        )}
      </div>

      {external.length > 0 ? (
        <div className="card admin-card">
          <SectionHead
            title={t('serverSettings.emojis.externalTitle')}
            body={t('serverSettings.emojis.externalBody')}
            chip={t('serverSettings.emojis.externalChip')}
          />
          <ul className="admin-list">
            {external.map((emoji) => (
              <li key={emoji.id} className="admin-list-item emoji-entry is-external">
                <EmojiImage emoji={emoji} />
                <strong>:{emoji.name}:</strong>
                <span className="muted">
                  {emoji.sourceServerName ?? ''}
                  {emoji.isAnimated ? ` • ${t('serverSettings.emojis.animated')}` : ''}
                </span>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </div>
  );
}

function EmojiImage({ emoji }: { emoji: CustomEmoji }) {
  const image = serviceAddress(emoji.imageUrl);
  return image ? <img className="emoji-image" src={image} alt={emoji.name} draggable={false} /> : <span className="emoji-image" />;
}

function EmojiRow({ serverId, emoji, onChanged }: { serverId: string; emoji: CustomEmoji; onChanged: () => void }) {
  const { t } = useI18n();
  const fieldId = useId();
  const [name, setName] = useState(emoji.name);
  const [busy, setBusy] = useState<'save' | 'delete' | null>(null);

  const save = async () => {
    const problem = emojiNameProblem(name, 'serverSettings.emojis.nameEmpty');
    if (problem) return void showError(problem);
    setBusy('save');
    const done = await attempt(() => serverApi.updateEmoji(serverId, emoji.id, name.trim()), 'serverSettings.emojiUpdateFailed');
    setBusy(null);
    if (!done) return;
    success(t('serverSettings.emojis.updateSuccess'));
    onChanged();
    void reloadStructure(serverId);
  };

  const remove = async () => {
    if (!window.confirm(t('serverSettings.emojis.deleteConfirm', { name: emoji.name }))) return;
    setBusy('delete');
    const done = await attempt(() => serverApi.deleteEmoji(serverId, emoji.id), 'serverSettings.emojiDeleteFailed');
    setBusy(null);
    if (!done) return;
    success(t('serverSettings.emojis.deleteSuccess'));
    onChanged();
    void reloadStructure(serverId);
  };

  return (
    <li className="admin-list-item emoji-entry" data-emoji-name={emoji.name}>
      <EmojiImage emoji={emoji} />
      <div className="admin-list-main">
        <strong>:{emoji.name}:</strong>
        <span className="muted">{t(emoji.isAnimated ? 'serverSettings.emojis.animated' : 'serverSettings.emojis.static')}</span>
      </div>
      <label className="visually-hidden" htmlFor={fieldId}>
        {t('serverSettings.emojis.editName')}
      </label>
      <input
        id={fieldId}
        className="input emoji-name-input"
        value={name}
        maxLength={EMOJI_NAME_MAX}
        placeholder={t('serverSettings.emojis.editName')}
        disabled={busy !== null}
        onChange={(e) => setName(normalizeEmojiName(e.target.value))}
      />
      <button type="button" className="btn btn-secondary" disabled={busy !== null} onClick={() => void save()}>
        {t(busy === 'save' ? 'serverSettings.emojis.saveBusy' : 'serverSettings.emojis.save')}
      </button>
      <button type="button" className="btn btn-danger" disabled={busy !== null} onClick={() => void remove()}>
        {t(busy === 'delete' ? 'serverSettings.emojis.deleteBusy' : 'serverSettings.emojis.delete')}
      </button>
    </li>
  );
}
