import { beforeEach, describe, expect, it } from 'vitest';
import { useWorkspaceStore, type DirectContact } from './workspaceStore';

const contact: DirectContact = {
  userId: 'u1',
  username: 'alex',
  displayName: 'Alex',
  avatarUrl: null,
  status: 'online',
  directConversationId: null,
};

const store = () => useWorkspaceStore.getState();

beforeEach(() => store().reset());

describe('workspace store', () => {
  it.each([
    [
      'friend',
      () => store().setSelectedFriendId('f1'),
      { selectedFriendId: 'f1', selectedConversationId: null, selectedDirectContact: null },
    ],
    [
      'conversation',
      () => store().setSelectedConversationId('c1'),
      { selectedFriendId: null, selectedConversationId: 'c1', selectedDirectContact: null },
    ],
    [
      'draft contact',
      () => store().setSelectedDirectContact(contact),
      { selectedFriendId: null, selectedConversationId: null, selectedDirectContact: contact },
    ],
  ])('selecting a %s clears the other two selections', (_name, select, expected) => {
    store().setSelectedFriendId('f0');
    store().setSelectedConversationId('c0');
    store().setSelectedDirectContact({ ...contact, userId: 'u0' });
    select();
    expect(store()).toMatchObject(expected);
  });

  it('turns the matching draft contact into its conversation', () => {
    store().setSelectedDirectContact(contact);
    store().updateSelectedDirectConversationId('u1', 'c9');
    expect(store().selectedConversationId).toBe('c9');
    expect(store().selectedDirectContact).toEqual({ ...contact, directConversationId: 'c9' });
    expect(contact.directConversationId).toBeNull();
  });

  it.each([
    ['another person', () => store().setSelectedDirectContact(contact), 'u2'],
    ['no draft at all', () => undefined, 'u1'],
  ])('leaves the selection alone for %s', (_name, arrange, userId) => {
    arrange();
    const before = store();
    store().updateSelectedDirectConversationId(userId, 'c9');
    expect(store().selectedConversationId).toBeNull();
    expect(store().selectedDirectContact).toBe(before.selectedDirectContact);
  });

  it('reset restores the initial values', () => {
    store().setActiveWorkspace('friends');
    store().setSelectedConversationId('c1');
    store().reset();
    expect(store()).toMatchObject({
      activeWorkspace: 'server',
      selectedFriendId: null,
      selectedConversationId: null,
      selectedDirectContact: null,
    });
  });
});
