import { create } from 'zustand';
import { warnFailure } from '../core/diagnostics';
import { t } from '../core/i18n';
import { exchangeHandoffCode, useAuthStore } from '../core/session';
import { isInviteCode } from '../core/workspace/inviteCodes';
import { isDesktopHost, invoke, listen } from './bridge';

export interface DeepLinkResult {
  handoffCode: string | null;
  inviteCode: string | null;
}

const emptyResult = (): DeepLinkResult => ({ handoffCode: null, inviteCode: null });

function cleanCode(value: string | null | undefined): string | null {
  const trimmed = (value ?? '').trim();
  return trimmed ? trimmed : null;
}

/** An invite code from a link: trimmed, and only when it has the form of one (never "." or ".."). */
function cleanInviteCode(value: string | null | undefined): string | null {
  const code = cleanCode(value);
  return isInviteCode(code) ? code : null;
}

export function parseDeepLink(link: string): DeepLinkResult {
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return emptyResult();
  }
  if (url.protocol !== 'vesmaro:') return emptyResult();
  const host = url.hostname.toLowerCase();
  if (host === 'auth') {
    return {
      handoffCode: cleanCode(url.searchParams.get('code')),
      inviteCode: cleanInviteCode(url.searchParams.get('invite')),
    };
  }
  if (host === 'invite') {
    return { handoffCode: null, inviteCode: cleanInviteCode(url.pathname.replace(/^\/+/, '')) };
  }
  return emptyResult();
}

export function firstDeepLink(links: readonly string[] | null | undefined): DeepLinkResult {
  for (const link of links ?? []) {
    const result = parseDeepLink(link);
    if (result.handoffCode || result.inviteCode) return result;
  }
  return emptyResult();
}

/** A shared invite link opened in the browser: "/" + locale + "/invite/" + code (or "/invite/" + code). */
const INVITE_PATH = /^\/(?:[a-z]{2}(?:-[a-z]{2})?\/)?invite\/([^/?#]+)\/?$/i;

function inviteInPath(pathname: string): string | null {
  const match = INVITE_PATH.exec(pathname);
  if (!match) return null;
  try {
    return cleanInviteCode(decodeURIComponent(match[1]));
  } catch {
    return null;
  }
}

/**
 * The codes in the document's address: `code` and `invite` in the query, or the invite of a shared invite
 * link's path. Both go the way a desktop deep link's codes go.
 */
export function readStartupAddress(): DeepLinkResult {
  if (typeof window === 'undefined') return emptyResult();
  const params = new URLSearchParams(window.location.search);
  return {
    handoffCode: cleanCode(params.get('code')),
    inviteCode: cleanInviteCode(params.get('invite')) ?? inviteInPath(window.location.pathname),
  };
}

export function clearStartupAddress(): void {
  if (typeof window === 'undefined') return;
  const url = new URL(window.location.href);
  url.searchParams.delete('code');
  url.searchParams.delete('invite');
  const path = inviteInPath(url.pathname) ? '/' : url.pathname;
  window.history.replaceState(window.history.state, '', path + url.search + url.hash);
}

export interface DeepLinkHandlers {
  /** Exchange a desktop hand-off code (with the invite that came along, if any). */
  exchangeHandoff(code: string, inviteCode: string | null): void;
  /** A lone invite code: join now when signed in, else keep it as the pending invite. */
  receiveInvite(code: string): void;
  /** A lone invite code from the document address: always kept as the pending invite. */
  keepPendingInvite(code: string): void;
  /** Reports a failure to set up the host side (console warning and toast are the caller's). */
  onBootstrapFailed(error: unknown): void;
}

function handleLinkList(links: readonly string[] | null | undefined, handlers: DeepLinkHandlers): void {
  const result = firstDeepLink(links);
  if (result.handoffCode) {
    handlers.exchangeHandoff(result.handoffCode, result.inviteCode);
  } else if (result.inviteCode) {
    handlers.receiveInvite(result.inviteCode);
  }
}

/** Runs the deep-link intake once; resolves to a function that drops the subscription. */
export function startDeepLinkIntake(handlers: DeepLinkHandlers): () => void {
  const startup = readStartupAddress();
  if (startup.handoffCode || startup.inviteCode) {
    clearStartupAddress();
    if (startup.handoffCode) handlers.exchangeHandoff(startup.handoffCode, startup.inviteCode);
    else if (startup.inviteCode) handlers.keepPendingInvite(startup.inviteCode);
  }
  if (!isDesktopHost()) return () => {};

  let disposed = false;
  let unlisten: (() => void) | null = null;
  (async () => {
    const stop = await listen<string[]>('deep-link://new-url', (event) => {
      if (!disposed) handleLinkList(event.payload, handlers);
    });
    if (disposed) {
      stop();
      return;
    }
    unlisten = stop;
    const current = await invoke<string[] | null>('plugin:deep-link|get_current');
    if (!disposed) handleLinkList(current, handlers);
  })().catch((error) => {
    if (!disposed) handlers.onBootstrapFailed(error);
  });

  return () => {
    disposed = true;
    unlisten?.();
    unlisten = null;
  };
}

interface PendingInviteState {
  code: string | null;
  setPendingInvite(code: string | null): void;
  /** Returns the pending invite and clears it. */
  takePendingInvite(): string | null;
}

/** An invite that arrived while signed out; it survives sign-in but not a reload. */
export const usePendingInviteStore = create<PendingInviteState>()((set, get) => ({
  code: null,
  setPendingInvite: (code) => set({ code }),
  takePendingInvite: () => {
    const { code } = get();
    if (code !== null) set({ code: null });
    return code;
  },
}));

export interface DeepLinkWiring {
  /** The invite join of the workspace; until it exists, invites stay pending. */
  joinInvite?: (code: string) => void;
  /** Shows an error toast. */
  showError(message: string): void;
}

/** The intake's handlers on top of the session: hand-off exchange, invite join or pending invite. */
export function createDeepLinkHandlers(wiring: DeepLinkWiring): DeepLinkHandlers {
  const joinOrKeep = (code: string) => {
    if (wiring.joinInvite && useAuthStore.getState().isAuthenticated) wiring.joinInvite(code);
    else usePendingInviteStore.getState().setPendingInvite(code);
  };
  return {
    exchangeHandoff: (code, inviteCode) => {
      // A code for another account than the one in use waits for the person's choice (the account switch
      // dialog), and so does its invite.
      void exchangeHandoffCode(code, inviteCode).then((result) => {
        if (result.outcome === 'failed') wiring.showError(result.message);
        else if (result.outcome === 'signedIn' && inviteCode) joinOrKeep(inviteCode);
      });
    },
    receiveInvite: joinOrKeep,
    keepPendingInvite: (code) => usePendingInviteStore.getState().setPendingInvite(code),
    onBootstrapFailed: (error) => {
      warnFailure('[app] deep link bootstrap failed', error);
      wiring.showError(t('app.updater.deepLinkFailed'));
    },
  };
}

/** Joins the pending invite whenever the session is (or becomes) signed in; returns the unsubscribe. */
export function watchPendingInvite(joinInvite: (code: string) => void): () => void {
  const check = () => {
    if (!useAuthStore.getState().isAuthenticated || usePendingInviteStore.getState().code === null) return;
    const code = usePendingInviteStore.getState().takePendingInvite();
    if (code) joinInvite(code);
  };
  const stopAuth = useAuthStore.subscribe(check);
  const stopPending = usePendingInviteStore.subscribe(check);
  check();
  return () => {
    stopAuth();
    stopPending();
  };
}
