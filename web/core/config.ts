// Build-time settings of the front end. Inside the desktop host the host injects
// window.__VESMARO_CONFIG__ before any page script; a plain browser build takes the
// Vite environment, and only a development build falls back to the local stand-in service
// (plain http on loopback). A production build that names no service shows an error instead.

export interface InjectedConfig {
  serviceOrigin?: string;
  webOrigin?: string;
  version?: string;
  platform?: string;
  /** The package format that installed the desktop app ("deb"); null or absent for the stand-alone build. */
  bundleType?: string | null;
  /** Tests only: a small bound for the open history (see `historyBounds.ts`) so a scenario can reach it. */
  openHistoryBound?: { limit: number; keep: number };
  /** Tests only: the voice engine and its room are reachable on the page (`window.__vesmaroVoice`). */
  exposeVoice?: boolean;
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

/** True in a development build (the Vite dev server, tests); false in a production build. */
function developmentBuild(): boolean {
  return import.meta.env?.DEV === true;
}

function configuredServiceOrigin(): string | undefined {
  const given = injected()?.serviceOrigin;
  return typeof given === 'string' && given.trim() !== '' ? given.trim() : envValue('VITE_SERVICE_ORIGIN');
}

/** Thrown when a production build names no service: it never falls back to plain http. */
export class MissingServiceOriginError extends Error {
  constructor() {
    super('this build names no service origin');
    this.name = 'MissingServiceOriginError';
  }
}

/** What keeps the front end from working at all, or null: the root view shows it instead of the app. */
export function configurationProblem(): 'serviceOriginMissing' | null {
  return configuredServiceOrigin() === undefined && !developmentBuild() ? 'serviceOriginMissing' : null;
}

export function serviceOrigin(): string {
  const configured = configuredServiceOrigin();
  if (configured !== undefined) return withoutTrailingSlash(configured);
  if (!developmentBuild()) throw new MissingServiceOriginError();
  return DEFAULT_SERVICE_ORIGIN;
}

/** Tests only: whether the page should expose the voice engine (see `InjectedConfig.exposeVoice`). */
export function exposeVoiceRequested(): boolean {
  return injected()?.exposeVoice === true;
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

/** The bound of the open history a test asked for, when it is a sound one (0 < keep < limit), else null. */
export function injectedOpenHistoryBound(): { limit: number; keep: number } | null {
  const given = injected()?.openHistoryBound;
  if (!given || !Number.isInteger(given.limit) || !Number.isInteger(given.keep)) return null;
  return given.keep > 0 && given.keep < given.limit ? { limit: given.limit, keep: given.keep } : null;
}

export function appVersion(): string {
  return injected()?.version ?? APP_VERSION;
}

/** True when the system's package manager installed the desktop app: it brings the updates too. */
export function installedByPackageManager(): boolean {
  const bundleType = injected()?.bundleType;
  return typeof bundleType === 'string' && bundleType !== '';
}
