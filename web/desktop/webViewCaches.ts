import { isDesktopHost, invoke } from './bridge';

/**
 * Sign-out in the desktop app: the web view forgets what it cached of the session (attachments and pictures
 * it showed, in memory and on disk). Nothing to do in a browser, whose cache is the browser's.
 */
export async function clearWebViewCaches(): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke('plugin:webview|clear_cache');
}
