import { isAxiosError } from 'axios';
import { hasMessage, t, type MessageParams } from '../i18n';

export interface ApiErrorBody {
  code?: string;
  message?: string;
  metadata?: Record<string, unknown>;
}

/** The error body of a failed HTTP call, or null. */
export function errorPayload(error: unknown): ApiErrorBody | null {
  if (!isAxiosError(error)) return null;
  const data: unknown = error.response?.data;
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return null;
  return data as ApiErrorBody;
}

export function errorStatus(error: unknown): number | null {
  return isAxiosError(error) ? (error.response?.status ?? null) : null;
}

function metadataParams(metadata: unknown): MessageParams {
  if (typeof metadata !== 'object' || metadata === null) return {};
  const params: MessageParams = {};
  for (const [name, value] of Object.entries(metadata)) {
    if (typeof value === 'number') params[name] = value;
    else if (value === null || value === undefined) params[name] = value;
    else if (typeof value === 'object') params[name] = JSON.stringify(value);
    else params[name] = String(value);
  }
  return params;
}

/** A request that was sent but got no answer at all: refused, unreachable, dropped. */
function isNetworkFailure(error: unknown): boolean {
  if (!isAxiosError(error) || error.response || error.code === 'ERR_CANCELED') return false;
  return error.request !== undefined || error.code === 'ERR_NETWORK';
}

/** One localised message for a failed call, for a toast or under a form. */
export function describeError(error: unknown, fallbackKey = 'errors.common.unexpected', fallbackParams?: MessageParams): string {
  const body = errorPayload(error);
  if (body && typeof body.code === 'string' && body.code !== '') {
    const key = `errors.api.${body.code}`;
    if (hasMessage(key)) return t(key, metadataParams(body.metadata));
  }
  if (isNetworkFailure(error)) return t('errors.common.network');
  return t(fallbackKey, fallbackParams);
}
