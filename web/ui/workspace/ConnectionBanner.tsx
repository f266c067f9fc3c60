import { useRef, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { useConnectionStore } from '../../core/realtime/connectionStore';
import { restartHub } from '../../core/realtime/hub';
import { useMounted } from '../../widgets/useMounted';
import { bannerState } from './connectionBanner';
import { warnFailure } from '../../core/diagnostics';

/**
 * The strip under the title bar while the realtime hub is not connected, with a way to reconnect now, or while
 * what it missed could not be fetched yet.
 */
export function ConnectionBanner() {
  const { t } = useI18n();
  const status = useConnectionStore((state) => state.status);
  const behind = useConnectionStore((state) => state.behind.length > 0);
  const everConnected = useRef(false);
  if (status === 'connected') everConnected.current = true;
  const [restarting, setRestarting] = useState(false);
  const mounted = useMounted();
  const state = bannerState(status, everConnected.current, restarting, behind);

  if (state === 'hidden') return null;
  if (state === 'behind') {
    return (
      <div className="connection-banner is-reconnecting" role="status">
        <span className="connection-banner-note mono" aria-hidden="true">
          sync
        </span>
        <span className="connection-banner-text">
          <strong>{t('connection.behindTitle')}</strong>
          <span>{t('connection.behindBody')}</span>
        </span>
      </div>
    );
  }
  const reconnecting = state === 'reconnecting';
  const busy = reconnecting || restarting;

  const reconnect = () => {
    setRestarting(true);
    restartHub()
      .catch((error: unknown) => warnFailure('[signalr] restart failed', error))
      .finally(() => {
        if (mounted.current) setRestarting(false);
      });
  };

  return (
    <div className={reconnecting ? 'connection-banner is-reconnecting' : 'connection-banner is-lost'} role="status">
      <span className="connection-banner-note mono" aria-hidden="true">
        {reconnecting ? 'sync' : 'offline'}
      </span>
      <span className="connection-banner-text">
        <strong>{t(reconnecting ? 'connection.reconnectingTitle' : 'connection.disconnectedTitle')}</strong>
        <span>{t(reconnecting ? 'connection.reconnectingBody' : 'connection.disconnectedBody')}</span>
      </span>
      <button type="button" className="btn btn-secondary is-compact connection-banner-action" disabled={busy} onClick={reconnect}>
        {busy ? t('connection.connecting') : t('connection.reconnect')}
      </button>
    </div>
  );
}
