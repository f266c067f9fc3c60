import { AxiosError, AxiosHeaders, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { describeFailure, warnFailure } from './diagnostics';
import { makeToken } from './testing/httpServer';

const jwt = makeToken({ sub: 'u1', exp: 1_900_000_000 });

function failedRequest(status: number | null, data: unknown): AxiosError {
  const config = {
    method: 'post',
    baseURL: 'https://chat.example/api',
    url: '/auth/handoff/exchange?code=secret-code',
    headers: new AxiosHeaders({ Authorization: `Bearer ${jwt}` }),
    data: JSON.stringify({ token: 'refresh-secret' }),
  } as InternalAxiosRequestConfig;
  const response = status === null ? undefined : ({ status, data, statusText: '', headers: {}, config } as AxiosResponse);
  return new AxiosError('Request failed', status === null ? 'ERR_NETWORK' : 'ERR_BAD_REQUEST', config, {}, response);
}

afterEach(() => vi.restoreAllMocks());

describe('failure diagnostics', () => {
  it.each([
    {
      name: 'a refused request',
      error: failedRequest(400, { code: 'auth.handoff_code_invalid', message: 'x' }),
      line: 'POST /api/auth/handoff/exchange 400 auth.handoff_code_invalid',
    },
    { name: 'a request without an answer', error: failedRequest(null, undefined), line: 'POST /api/auth/handoff/exchange ERR_NETWORK' },
    {
      name: 'a hub failure naming its address',
      error: new Error(`WebSocket failed to connect to wss://chat.example/hubs/chat?id=abc&access_token=${jwt}`),
      line: 'Error: WebSocket failed to connect to wss://chat.example/hubs/chat?id=abc&access_token=***',
    },
    { name: 'a text with a bearer token', error: `sent Authorization: Bearer ${jwt}`, line: 'sent Authorization: Bearer ***' },
    { name: 'a bare token', error: new TypeError(`bad ${jwt}`), line: 'TypeError: bad ***' },
  ])('logs $name without secrets', ({ error, line }) => {
    expect(describeFailure(error)).toBe(line);
  });

  it('writes the tag and the safe line to the console, nothing of the request', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    warnFailure('[app] server list failed', failedRequest(500, { code: 'server.error' }));
    expect(warn).toHaveBeenCalledWith('[app] server list failed', 'POST /api/auth/handoff/exchange 500 server.error');
    expect(JSON.stringify(warn.mock.calls)).not.toMatch(/secret|eyJ/);
  });
});
