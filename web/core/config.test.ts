import { afterEach, describe, expect, it, vi } from 'vitest';
import { configurationProblem, MissingServiceOriginError, restBase, serviceOrigin } from './config';

afterEach(() => {
  vi.unstubAllEnvs();
  delete window.__VESMARO_CONFIG__;
});

describe('service origin', () => {
  it.each([
    { name: 'injected by the host', injected: 'https://chat.example/', env: undefined, dev: false, origin: 'https://chat.example' },
    { name: 'set at build time', injected: undefined, env: 'https://build.example', dev: false, origin: 'https://build.example' },
    { name: 'absent in a development build', injected: undefined, env: undefined, dev: true, origin: 'http://127.0.0.1:4000' },
  ])('$name: $origin', ({ injected, env, dev, origin }) => {
    if (injected) window.__VESMARO_CONFIG__ = { serviceOrigin: injected };
    vi.stubEnv('VITE_SERVICE_ORIGIN', env ?? '');
    vi.stubEnv('DEV', dev);
    expect(serviceOrigin()).toBe(origin);
    expect(configurationProblem()).toBeNull();
  });

  it('never falls back to plain http outside a development build: the app reports what is missing', () => {
    vi.stubEnv('VITE_SERVICE_ORIGIN', '');
    vi.stubEnv('DEV', false);
    window.__VESMARO_CONFIG__ = { serviceOrigin: '  ' };
    expect(configurationProblem()).toBe('serviceOriginMissing');
    expect(() => serviceOrigin()).toThrow(MissingServiceOriginError);
    expect(() => restBase()).toThrow(MissingServiceOriginError);
  });
});
