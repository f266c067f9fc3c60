import { AxiosError } from 'axios';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { preferencesStore } from '../preferences/store';
import { storeTokens, useServiceHarness } from '../testing/harness';
import { tokenExpiringIn } from '../testing/httpServer';
import { api } from './client';
import { describeError, errorPayload } from './errors';
import { translate } from '../i18n';

// Two fixture texts that take parameters; the rest is the real dictionary.
vi.mock('../i18n/locales/en', async (importOriginal) => {
  const original = (await importOriginal<{ default: Record<string, unknown> }>()).default;
  return {
    default: {
      ...original,
      'errors.api.test.quota': 'Limit {limit} reached for {scope}.',
      'errors.api.test.numeric': (params: Record<string, unknown>) =>
        typeof params.limit === 'number' ? `limit ${params.limit.toFixed(1)}` : 'limit is not a number',
    },
  };
});

const harness = useServiceHarness();

async function failure(status: number, body: unknown): Promise<unknown> {
  storeTokens(tokenExpiringIn(3600), 'refresh-1');
  harness.server.setHandler(() => ({ status, body }));
  return api.get('/anything').then(
    () => {
      throw new Error('expected a failure');
    },
    (error: unknown) => error,
  );
}

afterEach(() => {
  preferencesStore.getState().setLocalePreference('system');
  vi.restoreAllMocks();
});

describe('describeError', () => {
  it.each([
    {
      name: 'a known code',
      status: 400,
      body: { code: 'messages.report_reason_too_long', message: 'too long' },
      fallback: undefined,
      text: 'The report reason must be 500 characters or fewer.',
    },
    {
      name: 'a code with text and object metadata',
      status: 429,
      body: { code: 'test.quota', metadata: { limit: 5, scope: { kind: 'server' } } },
      fallback: undefined,
      text: 'Limit 5 reached for {"kind":"server"}.',
    },
    {
      name: 'a code whose number metadata stays a number',
      status: 429,
      body: { code: 'test.numeric', metadata: { limit: 3 } },
      fallback: undefined,
      text: 'limit 3.0',
    },
    {
      name: 'an unknown code with the caller fallback',
      status: 400,
      body: { code: 'messages.brand_new_rule' },
      fallback: 'login.error.generic',
      text: 'Something went wrong.',
    },
    {
      name: 'a failure without a body and the default fallback',
      status: 500,
      body: 'Internal error',
      fallback: undefined,
      text: 'An unexpected error occurred.',
    },
  ])('$name', async ({ status, body, fallback, text }) => {
    preferencesStore.getState().setLocalePreference('en');
    const error = await failure(status, body);
    expect(describeError(error, fallback)).toBe(text);
  });

  it('names a network failure when no answer came at all', async () => {
    preferencesStore.getState().setLocalePreference('en');
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    vi.spyOn(console, 'error').mockImplementation(() => {}); // the page reports the refused connection
    const error = await api.get('http://127.0.0.1:1/api/unreachable').catch((e: unknown) => e);
    expect(describeError(error, 'login.error.generic')).toBe('The server could not be reached. Check your connection and try again.');
  });

  it('speaks Turkish when the preference asks for it', async () => {
    preferencesStore.getState().setLocalePreference('tr');
    const error = await failure(400, { code: 'nope.unknown' });
    expect(describeError(error)).toBe(translate('tr', 'errors.common.unexpected'));
    expect(describeError(error)).not.toBe(translate('en', 'errors.common.unexpected'));
  });

  it.each([
    { name: 'a plain error', error: new Error('boom') },
    { name: 'an HTTP error without a response', error: new AxiosError('cancelled', 'ERR_CANCELED') },
  ])('gives no payload and the fallback for $name', ({ error }) => {
    preferencesStore.getState().setLocalePreference('en');
    expect(errorPayload(error)).toBeNull();
    expect(describeError(error)).toBe('An unexpected error occurred.');
  });
});
