// The social center's operations against the local service over real HTTP: the user search, friendship
// actions, the first message to a draft contact, a refused message after a block, and group changes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { friendsApi } from '../../core/api/modules/friends';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { reloadFriendsOverview } from '../../core/realtime/reloads';
import { useSocialStore } from '../../core/social/socialStore';
import { useLocalService } from '../../core/testing/localService';
import { until } from '../../core/testing/until';
import { useToastStore } from '../../core/toast/toastStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { addConversationMembers, renameGroup, sendConversationMessage } from './conversationActions';
import { runFriendAction } from './friendRequests';
import { cancelSearch, changeSearchQuery, SEARCH_DELAY_MS } from '../../core/social/userSearch';

const service = useLocalService('demo');
const social = () => useSocialStore.getState();
const toasts = () => useToastStore.getState().toasts.map((toast) => `${toast.type}: ${toast.message}`);

beforeEach(async () => {
  social().reset();
  useConversationStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  await service.signInAs('demo');
  await reloadFriendsOverview();
});

afterEach(() => {
  cancelSearch();
  vi.restoreAllMocks();
});

describe('user search', () => {
  it('sends nothing below two characters or for spaces only, and shows the hint state', async () => {
    const search = vi.spyOn(friendsApi, 'search');
    for (const query of ['a', '   ', ' k ']) changeSearchQuery(query);
    await new Promise((resolve) => setTimeout(resolve, SEARCH_DELAY_MS + 60));
    expect(search).not.toHaveBeenCalled();
    expect(social()).toMatchObject({ searchQuery: ' k ', searchResults: [], searchLoading: false });
  });

  it('asks once, 240 ms after the last change, with the trimmed text, and drops an answer that came too late', async () => {
    const search = vi.spyOn(friendsApi, 'search');
    changeSearchQuery('ay');
    changeSearchQuery(' jon ');
    await until(() => social().searchResults.length > 0);
    expect(search.mock.calls).toEqual([['jon']]);
    expect(social().searchResults.map((result) => result.username)).toEqual(['jonas']);
    expect(social().searchResults[0].relationshipState).toBe('none');

    // An answer still under way when the text changes again is not shown.
    changeSearchQuery('mert');
    await until(() => search.mock.calls.length === 2);
    changeSearchQuery('m');
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(social().searchResults).toEqual([]);
  });
});

describe('friendship actions', () => {
  it('accepts an incoming request, refreshes the overview and runs the search again', async () => {
    const kerem = social().incomingRequests.find((request) => request.user.username === 'kerem');
    expect(kerem).toBeDefined();
    changeSearchQuery('kerem');
    await until(() => social().searchResults[0]?.relationshipState === 'incoming');

    expect(await runFriendAction('accept', { userId: kerem!.user.userId, friendshipId: kerem!.friendshipId })).toBe(true);
    expect(social().friends.some((friend) => friend.username === 'kerem')).toBe(true);
    expect(social().incomingRequests).toEqual([]);
    expect(social().searchResults[0].relationshipState).toBe('friends');
    expect(toasts()).toContain('success: Friend request accepted');
  });

  it('shows the mapped failure and still refreshes when the request is gone', async () => {
    expect(await runFriendAction('cancel', { userId: 'nobody', friendshipId: '00000000-0000-0000-0000-000000000000' })).toBe(false);
    expect(toasts().some((toast) => toast.startsWith('error: '))).toBe(true);
    expect(social().overviewLoaded).toBe(true);
  });
});

describe('conversations', () => {
  it('creates the direct conversation with the first message to a draft contact and selects it', async () => {
    const jonas = await service.userId('jonas');
    useWorkspaceStore.getState().setSelectedDirectContact({
      userId: jonas,
      username: 'jonas',
      displayName: 'Jonas Berg',
      avatarUrl: null,
      status: 'online',
      directConversationId: null,
    });

    const outcome = await sendConversationMessage({
      conversationId: null,
      contactUserId: jonas,
      text: '  hello jonas  ',
      linkPreview: null,
      previewDismissed: false,
    });
    expect(outcome.kind).toBe('sent');
    const id = (outcome as { conversationId: string }).conversationId;
    expect(useWorkspaceStore.getState()).toMatchObject({ selectedConversationId: id, selectedDirectContact: null });
    const summary = useConversationStore.getState().summaries[id];
    expect(summary.members.map((member) => member.username).sort()).toEqual(['demo', 'jonas']);
    expect(
      useConversationStore
        .getState()
        .messages.get(id)!
        .map((message) => message.content),
    ).toEqual(['hello jonas']);
  });

  it('after a block, the blocked person gets the service refusal as text and the overview is fetched again', async () => {
    const jonas = await service.userId('jonas');
    const { conversationId } = (await sendConversationMessage({
      conversationId: null,
      contactUserId: jonas,
      text: 'before',
      linkPreview: null,
      previewDismissed: false,
    })) as {
      conversationId: string;
    };
    await friendsApi.blockUser(jonas);

    await service.signInAs('jonas');
    social().reset();
    const outcome = await sendConversationMessage({
      conversationId,
      contactUserId: null,
      text: 'are you there?',
      linkPreview: null,
      previewDismissed: false,
    });
    expect(outcome).toEqual({ kind: 'failed', message: 'This user is not accepting messages from you.' });
    await until(() => social().overviewLoaded && social().blockedByUsers.some((entry) => entry.username === 'demo'));
  });

  it('turns a direct conversation into a new group, then renames it', async () => {
    const ayla = social().friends.find((friend) => friend.username === 'ayla')!;
    const selin = social().friends.find((friend) => friend.username === 'selin')!;
    const direct = { id: ayla.directConversationId!, type: 'direct' as const };

    await addConversationMembers(direct, [selin.userId], '');
    const groupId = useWorkspaceStore.getState().selectedConversationId!;
    expect(groupId).not.toBe(direct.id);
    const group = useConversationStore.getState().summaries[groupId];
    expect(group.type).toBe('group');
    expect(group.members.map((member) => member.username)).toEqual(['demo', 'ayla', 'selin']);
    expect(toasts()).toContain('success: The direct conversation was converted into a group');

    await renameGroup(groupId, 'Crew');
    expect(useConversationStore.getState().summaries[groupId].name).toBe('Crew');
    await expect(renameGroup(groupId, 'x'.repeat(65))).rejects.toBeDefined();
    expect(toasts().at(-1)).toMatch(/^error: /);
  });
});
