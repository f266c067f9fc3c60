import { useToastStore, type ToastType } from '../../core/toast/toastStore';

const ICON_TEXT: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const remove = useToastStore((state) => state.remove);
  return (
    <div className="toast-stack">
      {toasts.map((toast) => (
        <div key={toast.id} role="status" className={`toast toast-${toast.type}`} onClick={() => remove(toast.id)}>
          <span className="toast-icon" aria-hidden="true">
            {ICON_TEXT[toast.type]}
          </span>
          <span className="toast-message">{toast.message}</span>
        </div>
      ))}
    </div>
  );
}
