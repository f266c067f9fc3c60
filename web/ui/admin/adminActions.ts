// What every administration action does around its request: the failure becomes an error toast with the
// service's mapped message (or the action's own fallback), and a change reloads the server's structure.
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { reloadServer } from '../../core/servers/serverLoad';
import { error as showError } from '../../core/toast/toastStore';

/** Runs the request; on failure shows the mapped message and resolves with `undefined`. */
export async function attempt<T>(run: () => Promise<T>, fallbackKey: string, area = 'admin'): Promise<{ value: T } | undefined> {
  try {
    return { value: await run() };
  } catch (failure) {
    warnFailure(`[${area}] ${fallbackKey}:`, failure);
    showError(describeError(failure, fallbackKey));
    return undefined;
  }
}

/** Reloads the server's structure so the column, members and menus show the change. */
export function reloadStructure(serverId: string): Promise<void> {
  return reloadServer(serverId);
}

/** Writes a text to the clipboard; false when the page may not. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
