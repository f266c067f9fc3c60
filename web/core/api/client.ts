import axios, { isAxiosError, type AxiosInstance, type InternalAxiosRequestConfig } from 'axios';
import { restBase } from '../config';
import { reportServiceUnreachable } from '../session/realtime';
import { expireSession, getValidAccessToken, noteRefreshOutage, revokeSession, runRefresh } from '../session/session';

// The configured HTTP instance every catalogue operation goes through.

export const REST_MIN_VALIDITY_SECONDS = 45;
const PLATFORM_WIDE_MARKERS = ['platform genelinde', 'platform-wide'];

interface RetryableConfig extends InternalAxiosRequestConfig {
  vesmaroRetried?: boolean;
}

export function isPlatformWideRevocation(status: number | undefined, body: unknown): boolean {
  if (status !== 403 || typeof body !== 'object' || body === null) return false;
  const message = (body as { message?: unknown }).message;
  return typeof message === 'string' && PLATFORM_WIDE_MARKERS.some((marker) => message.includes(marker));
}

// A 401 from these is an answer about the credentials sent, not about the
// session: a wrong password must reach the sign-in form, not end a session.
const SESSION_ISSUING_PATHS = ['/auth/refresh', '/auth/login', '/auth/register', '/auth/handoff/exchange'];

function issuesSession(config: InternalAxiosRequestConfig): boolean {
  const address = `${config.baseURL ?? ''}${config.url ?? ''}`;
  return SESSION_ISSUING_PATHS.some((p) => address.includes(p));
}

export function createApi(): AxiosInstance {
  const instance = axios.create({
    headers: { 'Content-Type': 'application/json' },
    timeout: 0,
  });

  // The bearer token and the session rules apply to the service only, never to
  // an absolute address elsewhere.
  const toService = (config: InternalAxiosRequestConfig) => instance.getUri(config).startsWith(`${restBase()}/`);

  instance.interceptors.request.use(async (config) => {
    config.baseURL = restBase();
    if (!toService(config)) return config;
    const token = await getValidAccessToken({ minValiditySeconds: REST_MIN_VALIDITY_SECONDS });
    if (token) config.headers.set('Authorization', `Bearer ${token}`);
    return config;
  });

  instance.interceptors.response.use(undefined, async (error: unknown) => {
    if (!isAxiosError(error) || !error.config || !toService(error.config)) throw error;
    const config = error.config as RetryableConfig;
    const status = error.response?.status;

    if (status === 401 && !config.vesmaroRetried && !issuesSession(config)) {
      config.vesmaroRetried = true;
      const outcome = await runRefresh({ restartRealtime: true });
      if (outcome.session) {
        config.headers.set('Authorization', `Bearer ${outcome.session.accessToken}`);
        return instance.request(config);
      }
      // The session this request was made for is gone already (signed out, or another account meanwhile).
      if (outcome.kind === 'superseded') throw error;
      // The service could not renew the session: a first time ends it, as a refused token does; a second
      // time within a minute keeps it and shows the connection as lost, rather than reloading in a loop.
      if (outcome.kind === 'unreachable' && noteRefreshOutage()) {
        await reportServiceUnreachable();
        throw outcome.error;
      }
      return expireSession();
    }

    if (isPlatformWideRevocation(status, error.response?.data)) {
      await revokeSession();
    }
    throw error;
  });

  return instance;
}

export const api = createApi();
