import { useI18n } from '../../core/i18n';
import type { Server } from '../../core/servers/records';
import { ConfirmDialog } from '../../widgets/ConfirmDialog';
import { removeServer, type RemovalKind, type RemovalOrigin } from './serverRemoval';

export interface RemovalRequest {
  server: Server;
  kind: RemovalKind;
  origin: RemovalOrigin;
}

/** The confirmation of deleting a server (with its name typed) or leaving it. */
export function ServerRemovalDialog({ request, onClose }: { request: RemovalRequest; onClose: () => void }) {
  const { t } = useI18n();
  const { server, kind, origin } = request;
  const remove = kind === 'delete';
  return (
    <ConfirmDialog
      kicker={t('serverManage.kicker')}
      title={t(remove ? 'serverManage.title.delete' : 'serverManage.title.leave')}
      body={t(remove ? 'serverManage.body.delete' : 'serverManage.body.leave')}
      detail={
        <>
          <strong className="confirm-detail-name">{server.name}</strong>
          <span className="muted">{t(remove ? 'serverManage.detail.delete' : 'serverManage.detail.leave')}</span>
        </>
      }
      confirmLabel={t(remove ? 'serverManage.action.delete' : 'serverManage.action.leave')}
      busyLabel={t('common.processing')}
      danger
      typed={
        remove
          ? { expected: server.name, label: t('serverManage.confirmLabel'), hint: t('serverManage.confirmHint', { name: server.name }) }
          : undefined
      }
      onConfirm={() => removeServer(server, kind, origin)}
      onClose={onClose}
    />
  );
}
