import { describe, expect, it } from 'vitest';
import { storeTokens, TEST_USER, useServiceHarness } from '../testing/harness';
import { tokenExpiringIn } from '../testing/httpServer';
import { useAuthStore } from '../session';
import { useServerStore } from '../servers/serverStore';
import {
  effectivePresence,
  presenceAppearance,
  publishPresence,
  readPresencePreference,
  setHubStatusSource,
  setPresence,
  usePresenceStore,
} from './presence';
import { normalizePresence } from './values';

describe('presence values', () => {
  it.each([
    ['dnd', 'dnd'],
    ['busy', 'online'],
    [null, 'online'],
  ])('stored %j reads as %s', (stored, expected) => {
    if (stored === null) localStorage.removeItem('presencePreference');
    else localStorage.setItem('presencePreference', stored);
    expect(readPresencePreference()).toBe(expected);
  });

  it('shows unknown statuses of others as offline and the own one as offline while the hub is down', () => {
    expect(normalizePresence('idle')).toBe('idle');
    expect(normalizePresence('away')).toBe('offline');
    expect(normalizePresence(undefined)).toBe('offline');
    expect(effectivePresence('disconnected', 'dnd')).toBe('offline');
    expect(effectivePresence('error', 'online')).toBe('offline');
    expect(effectivePresence('connecting', 'dnd')).toBe('dnd');
    expect(presenceAppearance('idle')).toEqual({ labelKey: 'presence.idle', color: '#f6c760' });
    expect(presenceAppearance('busy')).toEqual({ labelKey: 'presence.offline', color: '#8e97ab' });
  });
});

describe('setPresence', () => {
  const harness = useServiceHarness();

  it('only stores the choice while signed out', async () => {
    await setPresence('idle');
    expect(localStorage.getItem('presencePreference')).toBe('idle');
    expect(usePresenceStore.getState().preference).toBe('idle');
    expect(harness.server.requests).toHaveLength(0);
  });

  it('publishes offline while the hub is down but keeps the stored choice', async () => {
    storeTokens(tokenExpiringIn(600), 'refresh-1');
    useAuthStore.getState().initFromStorage();
    harness.server.setHandler((request) =>
      request.path.endsWith('/users/me')
        ? { body: { ...TEST_USER, status: request.body && (request.body as { status: string }).status } }
        : undefined,
    );
    setHubStatusSource(() => 'disconnected');
    try {
      await setPresence('dnd');
    } finally {
      setHubStatusSource(() => 'connected');
    }
    expect(localStorage.getItem('presencePreference')).toBe('dnd');
    expect(harness.server.requestsTo('/users/me').map((r) => [r.method, r.body])).toEqual([['PATCH', { status: 'offline' }]]);
    expect(useAuthStore.getState().user?.status).toBe('offline');
    expect(useServerStore.getState().memberStatuses.get(TEST_USER.id)).toBe('offline');
  });

  it('publishes the stored preference once the hub is up, not the effective presence, and shows it in member lists', async () => {
    storeTokens(tokenExpiringIn(600), 'refresh-1');
    useAuthStore.getState().initFromStorage();
    usePresenceStore.getState().setPreference('dnd');
    harness.server.setHandler(() => ({ status: 503, body: {} }));
    setHubStatusSource(() => 'disconnected');
    try {
      await publishPresence();
    } finally {
      setHubStatusSource(() => 'connected');
    }
    expect(harness.server.requestsTo('/users/me').map((r) => [r.method, r.body])).toEqual([['PATCH', { status: 'dnd' }]]);
    expect(useServerStore.getState().memberStatuses.get(TEST_USER.id)).toBe('dnd');
  });

  it('rejects when the service refuses and keeps the local change', async () => {
    storeTokens(tokenExpiringIn(600), 'refresh-1');
    useAuthStore.getState().initFromStorage();
    harness.server.setHandler(() => ({ status: 500, body: { code: 'server.error', message: 'no' } }));
    await expect(setPresence('idle')).rejects.toBeTruthy();
    expect(usePresenceStore.getState().preference).toBe('idle');
    expect(useAuthStore.getState().user?.status).toBe('idle');
  });
});
