import { beforeEach, describe, expect, it } from 'vitest';
import { useAuthStore } from '../session/authStore';
import { storeTokens, useServiceHarness } from '../testing/harness';
import { tokenExpiringIn } from '../testing/httpServer';
import { memberRecord } from '../testing/serverRecords';
import { loadMoreMembers } from './serverLoad';
import { useServerStore } from './serverStore';

// Paging the member directory after the first page of 120: the cursor goes back to the service as it came,
// one page at a time. (The local service's seeded servers are smaller than a page, so a loopback server
// answers the pages here.)

const harness = useServiceHarness();
const store = () => useServerStore.getState();
const members = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => memberRecord(`u${from + i}`));

beforeEach(() => {
  store().reset();
  storeTokens(tokenExpiringIn(600), 'refresh-1');
  useAuthStore.getState().initFromStorage();
});

describe('member directory', () => {
  it('loads the page after the stored cursor, merges a repeated member in place and stops at the end', async () => {
    store().setMemberDirectoryPage('s1', { members: members(0, 120), nextCursor: 'opaque/+cursor' });
    const firstPage = store().memberDirectory.s1;
    harness.server.setHandler((request) =>
      request.path.endsWith('/servers/s1/members/directory')
        ? { body: { members: [{ ...memberRecord('u119'), displayName: 'Renamed' }, ...members(120, 130)], nextCursor: null }, delayMs: 50 }
        : undefined,
    );

    const loading = loadMoreMembers('s1');
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: 'opaque/+cursor', loading: true });
    await loadMoreMembers('s1'); // a second request while one runs does nothing
    await loading;

    expect(harness.server.requestsTo('/members/directory').map((r) => r.query)).toEqual([{ limit: '120', cursor: 'opaque/+cursor' }]);
    const directory = store().memberDirectory.s1;
    expect(directory).toHaveLength(130);
    expect(directory[119].displayName).toBe('Renamed');
    expect(directory.slice(0, 119)).toEqual(firstPage.slice(0, 119));
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: null, loading: false });

    await loadMoreMembers('s1');
    expect(harness.server.requestsTo('/members/directory')).toHaveLength(1);
  });

  it('keeps the loaded members and the cursor when a page fails', async () => {
    store().setMemberDirectoryPage('s1', { members: members(0, 3), nextCursor: 'c2' });
    const before = store().memberDirectory.s1;
    harness.server.setHandler(() => ({ status: 500, body: { code: 'server.error' } }));
    await expect(loadMoreMembers('s1')).rejects.toBeTruthy();
    expect(store().memberDirectory.s1).toBe(before);
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: 'c2', loading: false });
  });
});
