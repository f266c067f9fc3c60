import { useId, useRef, useState, type ChangeEvent } from 'react';
import { serverApi, type UploadFileInfo, type UploadSession } from '../../../core/api';
import { formatDate, formatNumber, useI18n } from '../../../core/i18n';
import { readServer, type Server } from '../../../core/servers/records';
import { useServerStore } from '../../../core/servers/serverStore';
import { error as showError, success } from '../../../core/toast/toastStore';
import { serviceAddress } from '../../../core/urls';
import { uploadThroughSession } from '../../../desktop/storageUpload';
import { attempt, reloadStructure } from '../adminActions';
import { SectionHead, useHolds, useUserId } from '../adminParts';
import { imageFileProblem, SERVER_IMAGE_TYPES } from './settingsRules';
import { Field } from '../../../widgets/Field';

type Busy = 'icon' | 'background' | 'removeIcon' | 'removeBackground' | 'save' | null;

interface ImageKind {
  session: (serverId: string, file: UploadFileInfo) => Promise<UploadSession>;
  finalize: (serverId: string, objectKey: string) => Promise<unknown>;
  remove: (serverId: string) => Promise<unknown>;
  updated: string;
  removed: string;
  uploadFailed: string;
  removeFailed: string;
}

const ICON: ImageKind = {
  session: (id, file) => serverApi.createIconUploadSession(id, file),
  finalize: (id, key) => serverApi.finalizeIconUpload<unknown>(id, key),
  remove: (id) => serverApi.deleteIcon<unknown>(id),
  updated: 'serverSettings.general.iconUpdated',
  removed: 'serverSettings.general.iconRemoved',
  uploadFailed: 'serverSettings.avatarUploadFailed',
  removeFailed: 'serverSettings.avatarRemoveFailed',
};

const BACKGROUND: ImageKind = {
  session: (id, file) => serverApi.createBackgroundUploadSession(id, file),
  finalize: (id, key) => serverApi.finalizeBackgroundUpload<unknown>(id, key),
  remove: (id) => serverApi.deleteBackground<unknown>(id),
  updated: 'serverSettings.general.backgroundUpdated',
  removed: 'serverSettings.general.backgroundRemoved',
  uploadFailed: 'serverSettings.bannerUploadFailed',
  removeFailed: 'serverSettings.bannerRemoveFailed',
};

function storeServer(raw: unknown): void {
  const server = readServer(raw);
  if (server) useServerStore.getState().updateServer(server);
}

/** Name, avatar and banner of the server, and a summary. Editable with ManageServerSettings. */
export function GeneralTab({ server, onClose }: { server: Server; onClose: () => void }) {
  const { t } = useI18n();
  const holds = useHolds(server.id);
  const userId = useUserId();
  const editable = holds('ManageServerSettings');
  const nameId = useId();
  const [name, setName] = useState(server.name);
  const [busy, setBusy] = useState<Busy>(null);
  const iconPicker = useRef<HTMLInputElement>(null);
  const backgroundPicker = useRef<HTMLInputElement>(null);

  const upload = async (kind: ImageKind, busyAs: Busy, e: ChangeEvent<HTMLInputElement>) => {
    const input = e.target;
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    const problem = imageFileProblem(file, SERVER_IMAGE_TYPES);
    if (problem) {
      showError(problem);
      return;
    }
    setBusy(busyAs);
    const done = await attempt(async () => {
      const stored = await uploadThroughSession(file, (info) => kind.session(server.id, info));
      storeServer(await kind.finalize(server.id, stored.objectKey));
    }, kind.uploadFailed);
    setBusy(null);
    if (done) {
      await reloadStructure(server.id);
      success(t(kind.updated));
    }
  };

  const remove = async (kind: ImageKind, busyAs: Busy) => {
    setBusy(busyAs);
    const done = await attempt(async () => storeServer(await kind.remove(server.id)), kind.removeFailed);
    setBusy(null);
    if (done) {
      await reloadStructure(server.id);
      success(t(kind.removed));
    }
  };

  const save = async () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    setBusy('save');
    const done = await attempt(async () => storeServer(await serverApi.update<unknown>(server.id, trimmed)), 'serverSettings.updateFailed');
    setBusy(null);
    if (done) {
      success(t('serverSettings.general.updateSuccess'));
      void reloadStructure(server.id);
      onClose();
    }
  };

  const icon = serviceAddress(server.iconUrl);
  const background = serviceAddress(server.backgroundUrl);
  const locked = !editable || busy !== null;
  return (
    <div className="settings-tab general-tab">
      <div className="card admin-card">
        <SectionHead
          kicker={t('serverSettings.general.bannerKicker')}
          title={t('serverSettings.general.appearanceTitle')}
          body={t('serverSettings.general.bannerBody')}
        />
        <div className="general-banner">
          {background ? <img src={background} alt="" draggable={false} /> : <span className="general-banner-plain" aria-hidden="true" />}
        </div>
        <p className="muted">{t('serverSettings.general.appearanceBody')}</p>
        <div className="general-media">
          <div className="general-icon">
            {icon ? <img src={icon} alt="" draggable={false} /> : <span aria-hidden="true">{server.name.slice(0, 1).toUpperCase()}</span>}
          </div>
          <div className="admin-actions">
            <input
              ref={iconPicker}
              type="file"
              hidden
              accept={SERVER_IMAGE_TYPES.join(',')}
              data-picker="icon"
              onChange={(e) => void upload(ICON, 'icon', e)}
            />
            <button type="button" className="btn btn-secondary" disabled={locked} onClick={() => iconPicker.current?.click()}>
              {t(
                busy === 'icon'
                  ? 'serverSettings.general.iconUploading'
                  : !!icon
                    ? 'serverSettings.general.iconChange'
                    : 'serverSettings.general.iconAdd',
              )}
            </button>
            <button type="button" className="btn btn-ghost" disabled={locked || !!!icon} onClick={() => void remove(ICON, 'removeIcon')}>
              {t('serverSettings.general.removeIcon')}
            </button>
            <input
              ref={backgroundPicker}
              type="file"
              hidden
              accept={SERVER_IMAGE_TYPES.join(',')}
              data-picker="background"
              onChange={(e) => void upload(BACKGROUND, 'background', e)}
            />
            <button type="button" className="btn btn-secondary" disabled={locked} onClick={() => backgroundPicker.current?.click()}>
              {t(
                busy === 'background'
                  ? 'serverSettings.general.backgroundUploading'
                  : !!background
                    ? 'serverSettings.general.backgroundChange'
                    : 'serverSettings.general.backgroundAdd',
              )}
            </button>
            <button
              type="button"
              className="btn btn-ghost"
              disabled={locked || !!!background}
              onClick={() => void remove(BACKGROUND, 'removeBackground')}
            >
              {t('serverSettings.general.removeBackground')}
            </button>
          </div>
        </div>
      </div>

      <div className="card admin-card">
        <SectionHead
          title={t('serverSettings.general.identityTitle')}
          body={t('serverSettings.general.identityBody')}
          chip={t(server.ownerId === userId ? 'serverSettings.general.ownerChip' : 'serverSettings.general.adminChip')}
        />
        <Field label={t('serverSettings.general.nameLabel')} htmlFor={nameId}>
          <input
            id={nameId}
            className="input"
            maxLength={100}
            value={name}
            disabled={!editable}
            onChange={(e) => setName(e.target.value)}
          />
        </Field>
      </div>

      <div className="card admin-card">
        <SectionHead title={t('serverSettings.general.summaryTitle')} body={t('serverSettings.general.summaryBody')} />
        <dl className="admin-summary">
          <dt>{t('serverSettings.general.memberLabel')}</dt>
          <dd>{formatNumber(server.memberCount)}</dd>
          <dt>{t('serverSettings.general.ownershipLabel')}</dt>
          <dd>{t(server.ownerId === userId ? 'serverSettings.general.ownershipSelf' : 'serverSettings.general.ownershipOther')}</dd>
          <dt>{t('serverSettings.general.createdAtLabel')}</dt>
          <dd>{server.createdAt ? formatDate(server.createdAt) : ''}</dd>
          <dt>{t('serverSettings.general.appearanceLabel')}</dt>
          <dd>{t(!!icon || !!background ? 'serverSettings.general.appearanceRich' : 'serverSettings.general.appearanceDefault')}</dd>
        </dl>
      </div>

      <div className="settings-foot">
        <button type="button" className="btn btn-primary" disabled={locked || name.trim() === ''} onClick={() => void save()}>
          {t(busy === 'save' ? 'serverSettings.general.saveBusy' : 'serverSettings.general.save')}
        </button>
      </div>
    </div>
  );
}
