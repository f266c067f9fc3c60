// Browser tabs of the app share the stored session. When another tab signs out, or signs in to another
// account, this tab would otherwise go on showing one account while its requests carry the other's tokens.
// It follows instead: it starts again from the stored session (reload), which shows the login screen or the
// other account. A renewal of the same account changes nothing here: tokens are read from storage on use.

import { reloadDocument } from '../document';
import { useAuthStore } from './authStore';
import { currentUserId, USER_KEY } from './storage';

/** Starts following sign-in and sign-out of other tabs; returns the function that stops it. */
export function followOtherTabs(): () => void {
  if (typeof window === 'undefined') return () => {};
  const onStorage = (event: StorageEvent) => {
    if (event.storageArea !== window.localStorage || (event.key !== USER_KEY && event.key !== null)) return;
    const shown = useAuthStore.getState().isAuthenticated ? useAuthStore.getState().user?.id || null : null;
    if (currentUserId() !== shown) reloadDocument();
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}
