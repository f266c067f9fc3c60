// What every administration action does around its request: the failure becomes an error toast with the
// service's mapped message (or the action's own fallback), and a change reloads the server's structure.
import { describeError, errorPayload, errorStatus } from '../../core/api/errors';
import { reloadServer } from '../../core/servers/serverLoad';
import { error as showError } from '../../core/toast/toastStore';

/** What a failure's log line says: the status and the service's code, or the error's own message; never the request. */
export function failureNote(failure: unknown): string {
  const status = errorStatus(failure);
  const code = errorPayload(failure)?.code;
  if (status !== null) return `${status}${code ? ` ${code}` : ''}`;
  return failure instanceof Error ? failure.message : String(failure);
}

/** Runs the request; on failure shows the mapped message and resolves with `undefined`. */
export async function attempt<T>(run: () => Promise<T>, fallbackKey: string, area = 'admin'): Promise<{ value: T } | undefined> {
  try {
    return { value: await run() };
  } catch (failure) {
    console.warn(`[${area}] ${fallbackKey}:`, failureNote(failure));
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
