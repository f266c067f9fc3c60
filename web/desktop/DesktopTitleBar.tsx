import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { useI18n } from '../core/i18n';
import { BrandMark } from '../widgets/BrandMark';
import { isDesktopHost, invoke, listen, WINDOW_RESIZED_EVENT } from './bridge';
import './desktopTitleBar.css';

export const DRAG_THRESHOLD_PX = 4;

const windowOp = (operation: string) => invoke(`plugin:window|${operation}`);

async function readMaximized(): Promise<boolean | null> {
  try {
    const value = await invoke<unknown>('plugin:window|is_maximized');
    return typeof value === 'boolean' ? value : null;
  } catch {
    return null;
  }
}

export function DesktopTitleBar() {
  const { t } = useI18n();
  const inHost = isDesktopHost();
  const [isMaximized, setIsMaximized] = useState(false);
  const pressOrigin = useRef<{ x: number; y: number } | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    if (!inHost) return;
    let unlisten: (() => void) | null = null;
    const refresh = () =>
      void readMaximized().then((value) => {
        if (mounted.current && value !== null) setIsMaximized(value);
      });
    refresh();
    listen(WINDOW_RESIZED_EVENT, refresh)
      .then((stop) => {
        if (mounted.current) unlisten = stop;
        else stop();
      })
      .catch(() => undefined);
    return () => {
      mounted.current = false;
      unlisten?.();
    };
  }, [inHost]);

  const toggleMaximize = async () => {
    try {
      await windowOp('toggle_maximize');
    } catch {
      // the window stays as it is; the state below is read back either way
    }
    const value = await readMaximized();
    if (mounted.current && value !== null) setIsMaximized(value);
  };

  const dragHandlers = inHost
    ? {
        onMouseDown: (event: ReactMouseEvent) => {
          if (event.button === 0) pressOrigin.current = { x: event.clientX, y: event.clientY };
        },
        onMouseMove: (event: ReactMouseEvent) => {
          const origin = pressOrigin.current;
          if (!origin || event.buttons !== 1) return;
          const dx = Math.abs(event.clientX - origin.x);
          const dy = Math.abs(event.clientY - origin.y);
          if (dx < DRAG_THRESHOLD_PX && dy < DRAG_THRESHOLD_PX) return;
          pressOrigin.current = null;
          event.preventDefault();
          windowOp('start_dragging').catch(() => undefined);
        },
        onMouseUp: () => {
          pressOrigin.current = null;
        },
        onMouseLeave: () => {
          pressOrigin.current = null;
        },
        onDoubleClick: (event: ReactMouseEvent) => {
          pressOrigin.current = null;
          event.preventDefault();
          void toggleMaximize();
        },
      }
    : {};

  return (
    <header className="desktop-titlebar">
      <div className="desktop-titlebar-brand" {...dragHandlers}>
        <BrandMark />
        <span className="desktop-titlebar-copy">Vesmaro</span>
      </div>
      <div className="desktop-titlebar-drag" {...dragHandlers} />
      {inHost && (
        <div className="desktop-titlebar-controls">
          <button
            type="button"
            className="desktop-titlebar-control"
            aria-label={t('app.titleBar.minimize')}
            title={t('app.titleBar.minimize')}
            onClick={() => windowOp('minimize').catch(() => undefined)}
          >
            <span className="desktop-titlebar-glyph is-minimize" aria-hidden="true" />
          </button>
          <button
            type="button"
            className="desktop-titlebar-control"
            aria-label={t(isMaximized ? 'app.titleBar.restore' : 'app.titleBar.maximize')}
            title={t(isMaximized ? 'app.titleBar.restore' : 'app.titleBar.maximize')}
            onClick={() => void toggleMaximize()}
          >
            <span className={`desktop-titlebar-glyph ${isMaximized ? 'is-restore' : 'is-maximize'}`} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="desktop-titlebar-control is-close"
            aria-label={t('app.titleBar.close')}
            title={t('app.titleBar.close')}
            onClick={() => windowOp('close').catch(() => undefined)}
          >
            <span className="desktop-titlebar-glyph is-close" aria-hidden="true" />
          </button>
        </div>
      )}
    </header>
  );
}
