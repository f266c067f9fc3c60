import type { Contact } from '../socialLooks';

/** A friend as the social views receive it, with plain defaults, for view tests. */
export const contactRecord = (userId: string, displayName: string, extra: Partial<Contact> = {}): Contact => ({
  userId,
  username: userId,
  displayName,
  avatarUrl: null,
  status: 'online',
  directConversationId: null,
  friendsSince: null,
  isFriend: true,
  sharedServers: [],
  sharedServerLabel: 'No shared server',
  ...extra,
});
