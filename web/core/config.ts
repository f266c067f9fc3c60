// Build-time settings of the front end. Inside the desktop host the host injects
// window.__VESMARO_CONFIG__ before any page script; a plain browser build takes the
// Vite environment, and local development falls back to the stand-in service.

export interface InjectedConfig {
  serviceOrigin?: string;
  webOrigin?: string;
  version?: string;
  platform?: string;
}

declare global {
  interface Window {
    __VESMARO_CONFIG__?: InjectedConfig;
  }
}

const DEFAULT_SERVICE_ORIGIN = 'http://127.0.0.1:4000';
const DEFAULT_WEB_ORIGIN = 'http://127.0.0.1:5173';
const APP_VERSION = '0.1.2';

function injected(): InjectedConfig | undefined {
  return typeof window === 'undefined' ? undefined : window.__VESMARO_CONFIG__;
}

function envValue(name: 'VITE_SERVICE_ORIGIN' | 'VITE_WEB_ORIGIN'): string | undefined {
  const value = import.meta.env?.[name];
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined;
}

function withoutTrailingSlash(origin: string): string {
  return origin.replace(/\/+$/, '');
}

export function serviceOrigin(): string {
  return withoutTrailingSlash(injected()?.serviceOrigin ?? envValue('VITE_SERVICE_ORIGIN') ?? DEFAULT_SERVICE_ORIGIN);
}

export function webOrigin(): string {
  return withoutTrailingSlash(injected()?.webOrigin ?? envValue('VITE_WEB_ORIGIN') ?? DEFAULT_WEB_ORIGIN);
}

/** REST base: every catalogue path is relative to it. */
export function restBase(): string {
  return `${serviceOrigin()}/api`;
}

export function hubAddress(): string {
  return `${serviceOrigin()}/hubs/chat`;
}

export function appVersion(): string {
  return injected()?.version ?? APP_VERSION;
}
