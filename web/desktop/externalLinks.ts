// Links that leave the app: checked, confirmed in ExternalLinkModal, then opened outside the web view.
import { create } from 'zustand';
import { t } from '../core/i18n';
import { isHttpUrl, linkHost } from '../core/urls';
import { invoke, isDesktopHost } from './bridge';

export interface PendingLink {
  title: string | null;
  url: string;
  host: string | null;
}

interface ExternalLinkState {
  pendingLink: PendingLink | null;
  requestLinkOpen: (link: PendingLink) => void;
  clearPendingLink: () => void;
}

export const useExternalLinkStore = create<ExternalLinkState>()((set) => ({
  pendingLink: null,
  requestLinkOpen: (link) => set({ pendingLink: { ...link } }),
  clearPendingLink: () => set({ pendingLink: null }),
}));

export { isHttpUrl, linkHost };

/** Asks the user before leaving the app; anything but an http or https link is ignored. */
export function requestExternalLinkOpen(url: string, options?: { title?: string | null }): void {
  if (!isHttpUrl(url)) return;
  const title = options?.title?.trim() || null;
  useExternalLinkStore.getState().requestLinkOpen({ title, url, host: linkHost(url) });
}

/** Opens the link in the default browser (desktop) or a new browsing context without an opener. */
export async function openExternalUrl(url: string): Promise<void> {
  if (!isHttpUrl(url)) throw new Error(t('externalLink.error.onlyHttp'));
  if (isDesktopHost()) {
    await invoke('open_external_url', { url });
    return;
  }
  const opened = window.open(url, '_blank', 'noopener,noreferrer');
  if (!opened) throw new Error(t('externalLink.error.popupBlocked'));
  opened.opener = null;
}
