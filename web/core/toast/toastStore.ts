import { create } from 'zustand';

export type ToastType = 'success' | 'error' | 'info';

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

export const TOAST_LIFETIME_MS = 4000;

interface ToastState {
  toasts: Toast[];
  add: (message: string, type?: ToastType) => string;
  remove: (id: string) => void;
  reset: () => void;
}

const timers = new Map<string, ReturnType<typeof setTimeout>>();

function newToastId(): string {
  return Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
}

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  add: (message, type = 'info') => {
    let id = newToastId();
    while (get().toasts.some((toast) => toast.id === id)) id = newToastId();
    set((state) => ({ toasts: [...state.toasts, { id, message, type }] }));
    timers.set(
      id,
      setTimeout(() => get().remove(id), TOAST_LIFETIME_MS),
    );
    return id;
  },
  remove: (id) => {
    const timer = timers.get(id);
    if (timer !== undefined) {
      clearTimeout(timer);
      timers.delete(id);
    }
    if (!get().toasts.some((toast) => toast.id === id)) return;
    set((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) }));
  },
  reset: () => {
    for (const timer of timers.values()) clearTimeout(timer);
    timers.clear();
    set({ toasts: [] });
  },
}));

export function success(message: string): string {
  return useToastStore.getState().add(message, 'success');
}

export function error(message: string): string {
  return useToastStore.getState().add(message, 'error');
}

export function info(message: string): string {
  return useToastStore.getState().add(message, 'info');
}

export const toast = { success, error, info };
