// The desktop host keeps the session's refresh token in the system keyring, never in the web view's
// storage (an unencrypted file in the user's data directory). The keyring answers asynchronously, so the
// token of this run is also held in memory: writes land there at once and reach the keyring in order.
// When the keyring cannot be used, the token stays in memory for this run only and the user is told once.

import { readLocalToken, REFRESH_TOKEN_STORAGE_KEY, setRefreshTokenStore, type RefreshTokenStore } from '../core/session/refreshTokenStore';
import { invoke, isDesktopHost } from './bridge';

export const SECRET_GET = 'secret_get';
export const SECRET_SET = 'secret_set';
export const SECRET_DELETE = 'secret_delete';
export const KEYRING_UNAVAILABLE_MESSAGE_KEY = 'app.keyring.unavailable';
const ACCESS_TOKEN_STORAGE_KEY = 'accessToken';

export interface KeyringRefreshTokenOptions {
  /** Called at most once per run, when the keyring cannot keep the token. */
  onUnavailable: () => void;
  /** Read the keyring at once (a stored session will soon need its refresh token). */
  preload?: boolean;
  storage?: () => Storage;
}

export interface KeyringRefreshTokenStore extends RefreshTokenStore {
  /** Settles once every keyring call issued so far has finished. */
  settled(): Promise<void>;
  /** True once the keyring failed: the token lives in memory until the app quits. */
  memoryOnly(): boolean;
}

function cleanToken(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

export function createKeyringRefreshTokenStore(options: KeyringRefreshTokenOptions): KeyringRefreshTokenStore {
  const storage = options.storage ?? (() => window.localStorage);
  // undefined: not read from the keyring yet in this run.
  let known: string | null | undefined;
  let keyringUsable = true;
  let noticed = false;
  let inFlight = 0;
  let queue: Promise<void> = Promise.resolve();

  const unavailable = () => {
    keyringUsable = false;
    if (noticed) return;
    noticed = true;
    try {
      options.onUnavailable();
    } catch {
      // the notice is a courtesy; the token handling does not depend on it
    }
  };

  // Keyring calls run one after another, in the order the session issued them: the host runs commands on a
  // worker pool, where a write and a following delete could otherwise overtake each other.
  const enqueue = <T>(job: () => Promise<T>): Promise<T> => {
    inFlight += 1;
    const run = queue.then(job).finally(() => {
      inFlight -= 1;
    });
    queue = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };

  const loadFromKeyring = (): Promise<string | null> =>
    enqueue(async () => {
      if (known !== undefined) return known;
      let loaded: string | null;
      try {
        loaded = cleanToken(await invoke<unknown>(SECRET_GET));
      } catch {
        unavailable();
        loaded = null;
      }
      // A write made while the keyring was answering is newer than what it answered.
      if (known === undefined) known = loaded;
      return known;
    });

  const removeLocalCopy = () => {
    try {
      storage().removeItem(REFRESH_TOKEN_STORAGE_KEY);
    } catch {
      // storage unavailable: nothing stored there
    }
  };

  const saveToKeyring = (token: string) => {
    if (!keyringUsable) return;
    void enqueue(async () => {
      if (!keyringUsable) return;
      try {
        await invoke(SECRET_SET, { value: token });
      } catch {
        unavailable();
      }
    });
  };

  const deleteFromKeyring = () => invoke(SECRET_DELETE).catch(() => undefined);

  // A token left in local storage by an earlier version moves into the keyring (or, without one, into
  // memory); local storage loses it either way.
  const legacy = readLocalToken(storage, REFRESH_TOKEN_STORAGE_KEY);
  if (legacy !== null) {
    known = legacy;
    saveToKeyring(legacy);
    void enqueue(async () => removeLocalCopy());
  } else {
    removeLocalCopy();
    if (options.preload) void loadFromKeyring();
  }

  return {
    read: () => (known !== undefined ? known : loadFromKeyring()),
    write: (token) => {
      const clean = cleanToken(token);
      if (clean === null) {
        known = null;
        void enqueue(deleteFromKeyring);
        return;
      }
      known = clean;
      saveToKeyring(clean);
    },
    remove: () => {
      known = null;
      // Sent at once as well when earlier calls are still running: a sign-out or an expired session may
      // reload the page before the queue drains, and the item must not outlive the session.
      if (inFlight > 0) void deleteFromKeyring();
      void enqueue(deleteFromKeyring);
    },
    settled: () => queue,
    memoryOnly: () => !keyringUsable,
  };
}

/**
 * In the desktop host, puts the session's refresh token into the keyring; in a browser does nothing.
 * Call once at start-up, before the stored session is read.
 */
export function installKeyringRefreshTokens(onUnavailable: () => void): KeyringRefreshTokenStore | null {
  if (!isDesktopHost()) return null;
  const preload = readLocalToken(() => window.localStorage, ACCESS_TOKEN_STORAGE_KEY) !== null;
  const store = createKeyringRefreshTokenStore({ onUnavailable, preload });
  setRefreshTokenStore(store);
  return store;
}
