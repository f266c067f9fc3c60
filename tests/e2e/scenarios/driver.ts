// The small surface through which a scenario drives the app. The browser harness
// implements it with playwright-core and Chromium, the desktop harness with
// WebKitWebDriver and the real executable. Selectors are CSS selectors.

export type AppLocale = 'en' | 'tr';

export interface LaunchOptions {
  serviceOrigin: string;
  locale?: AppLocale;
  width?: number;
  height?: number;
}

export interface WaitOptions {
  /** Wait until the element's text, trimmed, equals this. */
  text?: string;
  /** Wait until no element matches. */
  gone?: boolean;
  timeoutMs?: number;
}

export interface AppDriver {
  readonly kind: 'browser' | 'desktop';
  /** Loads a path of the front end (desktop: of its own scheme). */
  goto(path?: string): Promise<void>;
  /** Clicks the first element matching the selector, or the first whose text equals `text`. */
  click(selector: string, text?: string): Promise<void>;
  fill(selector: string, value: string): Promise<void>;
  text(selector: string): Promise<string>;
  waitFor(selector: string, options?: WaitOptions): Promise<void>;
  screenshot(file: string): Promise<void>;
  /** Runs a function body in the page (`return ...`) and gives back its JSON result. */
  evaluate<T>(body: string): Promise<T>;
  /** Ends the app and starts it again with the same profile (stored data survives). */
  restart(): Promise<void>;
  close(): Promise<void>;
}

export type LaunchApp = (options: LaunchOptions) => Promise<AppDriver>;

/** Polls until `check` returns a value other than undefined or the time is up. */
export async function poll<T>(what: string, check: () => Promise<T | undefined>, timeoutMs = 10_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await check();
      if (value !== undefined) return value;
    } catch (err) {
      lastError = err;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${String(lastError)}` : ''}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
