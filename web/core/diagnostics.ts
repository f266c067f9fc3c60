// Console diagnostics of failures. An error object of the HTTP client carries the request's headers (the
// bearer token) and a hub failure the connection address (with its access token); neither may reach a log.
// Failures are logged as method, path, status and error code, other errors as their name and a cleaned message.

import { isAxiosError } from 'axios';

const SECRETS: Array<[RegExp, string]> = [
  [/\b(access_token|token|code|refreshToken|accessToken|policy|signature|X-Amz-[A-Za-z-]+)=[^&\s#"']*/gi, '$1=***'],
  [/\bBearer\s+[A-Za-z0-9._~+/=-]+/gi, 'Bearer ***'],
  // Anything shaped like a JWT (three base64url parts, the first of them a JSON header).
  [/\beyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*/g, '***'],
];

/** The text without tokens, codes and signatures. */
export function redactSecrets(text: string): string {
  return SECRETS.reduce((out, [pattern, replacement]) => out.replace(pattern, replacement), text);
}

/** The path of a request, joined to its base as the HTTP client does, without the query. */
function requestPath(url: string | undefined, baseURL: string | undefined): string {
  if (!url) return '';
  const full = /^[a-z][a-z\d+.-]*:/i.test(url) || !baseURL ? url : `${baseURL.replace(/\/+$/, '')}/${url.replace(/^\/+/, '')}`;
  try {
    return new URL(full, 'http://invalid/').pathname;
  } catch {
    return redactSecrets(full.split('?')[0]);
  }
}

/** One line about a failure that is safe to log. */
export function describeFailure(error: unknown): string {
  if (isAxiosError(error)) {
    const method = (error.config?.method ?? 'request').toUpperCase();
    const path = requestPath(error.config?.url, error.config?.baseURL);
    const status = error.response?.status ?? error.code ?? 'no answer';
    const body: unknown = error.response?.data;
    const code = typeof body === 'object' && body !== null ? (body as { code?: unknown }).code : undefined;
    return [method, path, status, typeof code === 'string' ? code : null].filter((part) => part !== null && part !== '').join(' ');
  }
  if (error instanceof Error) return redactSecrets(`${error.name}: ${error.message}`);
  if (typeof error === 'string') return redactSecrets(error);
  return redactSecrets(String(error));
}

/** `console.warn` of a tagged message and the failure, without secrets ("[app] server list failed", error). */
export function warnFailure(message: string, error: unknown): void {
  console.warn(message, describeFailure(error));
}
