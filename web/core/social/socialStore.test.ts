import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readSocialOverview, readUserSearchResults } from './records';
import { useSocialStore } from './socialStore';

const store = () => useSocialStore.getState();
const user = (userId: string, avatarUrl: string | null = `${userId}.png`) => ({
  userId,
  username: userId,
  displayName: userId,
  avatarUrl,
  status: 'online',
});

beforeEach(() => store().reset());

describe('social store', () => {
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  afterEach(() => warn.mockClear());

  it("clears a friend's avatar on a null but keeps the one shown in a request from the same user", () => {
    store().applyOverview(
      readSocialOverview({
        friends: [{ ...user('ayla'), directConversationId: 'k1', friendsSince: '2026-01-01' }],
        incomingRequests: [{ friendshipId: 'f1', user: user('ayla'), createdAt: '2026-01-01' }],
        outgoingRequests: [],
        blockedUsers: [],
        blockedByUsers: [],
      }),
    );
    const outgoing = store().outgoingRequests;
    store().updateUserProfile('ayla', { displayName: 'Ayla K', avatarUrl: null });
    expect(store().friends[0]).toMatchObject({ displayName: 'Ayla K', avatarUrl: null });
    expect(store().incomingRequests[0].user).toMatchObject({ displayName: 'Ayla K', avatarUrl: 'ayla.png' });
    expect(store().outgoingRequests).toBe(outgoing);
    expect(store()).toMatchObject({ overviewLoaded: true, overviewLoading: false });
  });

  it('reads a malformed overview as what it can and search results with unknown relationships are left out', () => {
    const overview = readSocialOverview({ friends: [user('ayla'), { username: 'no id' }], incomingRequests: 'nope' });
    expect(overview.friends.map((f) => f.userId)).toEqual(['ayla']);
    expect(overview.incomingRequests).toEqual([]);
    expect(
      readUserSearchResults([
        { ...user('x'), relationshipState: 'enemies' },
        { ...user('y'), relationshipState: 'none' },
      ]),
    ).toMatchObject([{ userId: 'y', relationshipState: 'none', friendshipId: null }]);
    expect(warn).toHaveBeenCalledWith('[social] skipped search result x: unknown relationship "enemies"');
  });
});
