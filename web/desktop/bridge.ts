// The front end's only door to the desktop host. Outside the host (a plain browser) `isDesktopHost()` is
// false and every call below fails or is a no-op, so callers pick their browser path first.

export type Unlisten = () => void;

export interface HostEvent<T> {
  event?: string;
  id?: number;
  payload: T;
}

export interface HostChannel<T> {
  readonly id: number;
  onmessage: (message: T) => void;
}

interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent<unknown>) => void): Promise<Unlisten>;
  Channel: new (onmessage: (message: unknown) => void) => HostChannel<unknown>;
}

declare global {
  interface Window {
    __VESMARO_BRIDGE__?: HostBridge;
  }
}

function hostBridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__VESMARO_BRIDGE__;
}

export const NOT_IN_DESKTOP_HOST = 'not running inside the desktop host';

/** Window events sent by the host: payload {width, height} in physical pixels, and focused (boolean). */
export const WINDOW_RESIZED_EVENT = 'window://resized';
export const WINDOW_FOCUS_CHANGED_EVENT = 'window://focus-changed';

/** Whether this page runs inside the desktop host (its bridge exists on the page). */
export function isDesktopHost(): boolean {
  return hostBridge() !== undefined;
}

/**
 * Calls a host command or a facility operation ("plugin:<facility>|<op>"). Resolves with its JSON result
 * (null when it returns nothing); rejects with the command's own error value (host commands: a Turkish text).
 */
export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new Error(NOT_IN_DESKTOP_HOST));
  return bridge.invoke(command, args ?? {}) as Promise<T>;
}

/** Listens to a host event; resolves with the operation that stops listening. Outside the host: a no-op. */
export async function listen<T = unknown>(event: string, handler: (event: HostEvent<T>) => void): Promise<Unlisten> {
  const bridge = hostBridge();
  if (!bridge) return () => {};
  return bridge.listen(event, handler as (event: HostEvent<unknown>) => void);
}

/** A channel to pass inside invoke's arguments; the host sends messages on it. */
export function createChannel<T = unknown>(onmessage: (message: T) => void): HostChannel<T> {
  const bridge = hostBridge();
  if (!bridge) throw new Error(NOT_IN_DESKTOP_HOST);
  return new bridge.Channel(onmessage as (message: unknown) => void) as HostChannel<T>;
}
