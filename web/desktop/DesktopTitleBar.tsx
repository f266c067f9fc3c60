import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { warnFailure } from '../core/diagnostics';
import { useI18n } from '../core/i18n';
import { BrandMark } from '../widgets/BrandMark';
import { isDesktopHost, invoke, listen, WINDOW_RESIZED_EVENT } from './bridge';
import './desktopTitleBar.css';

export const DRAG_THRESHOLD_PX = 4;

const windowOp = (operation: string) => invoke(`plugin:window|${operation}`);
/** A window operation of a control; the host's refusal is logged (the window stays as it is). */
const runWindowOp = (operation: string) =>
  void windowOp(operation).catch((error: unknown) => warnFailure(`[desktop] window ${operation} failed`, error));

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
      .catch((error: unknown) => warnFailure('[desktop] following the window size failed', error));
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

  // A press on the bar follows the pointer over the whole window: a quick drag leaves the bar before it has
  // moved far enough, and its moves land on the page below. The press takes no text selection with it.
  const stopFollowing = useRef<(() => void) | null>(null);
  useEffect(() => () => stopFollowing.current?.(), []);
  const followPress = (origin: { x: number; y: number }) => {
    stopFollowing.current?.();
    const move = (event: MouseEvent) => {
      if ((event.buttons & 1) === 0) return stop();
      const dx = Math.abs(event.clientX - origin.x);
      const dy = Math.abs(event.clientY - origin.y);
      if (dx < DRAG_THRESHOLD_PX && dy < DRAG_THRESHOLD_PX) return;
      stop();
      event.preventDefault();
      runWindowOp('start_dragging');
    };
    const stop = () => {
      window.removeEventListener('mousemove', move, true);
      window.removeEventListener('mouseup', stop, true);
      window.removeEventListener('blur', stop);
      stopFollowing.current = null;
    };
    window.addEventListener('mousemove', move, true);
    window.addEventListener('mouseup', stop, true);
    window.addEventListener('blur', stop);
    stopFollowing.current = stop;
  };

  const dragHandlers = inHost
    ? {
        onMouseDown: (event: ReactMouseEvent) => {
          if (event.button !== 0) return;
          event.preventDefault();
          followPress({ x: event.clientX, y: event.clientY });
        },
        onDoubleClick: (event: ReactMouseEvent) => {
          stopFollowing.current?.();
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
            onClick={() => runWindowOp('minimize')}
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
            onClick={() => runWindowOp('close')}
          >
            <span className="desktop-titlebar-glyph is-close" aria-hidden="true" />
          </button>
        </div>
      )}
    </header>
  );
}
