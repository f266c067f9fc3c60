/**
 * Names of the hub's groups. Every connection is in its user's group from the handshake on; the client joins
 * the others with `JoinServer`, `JoinChannel` and `JoinConversation` while it shows them.
 */
export const userGroup = (id: string) => `user:${id}`;
export const serverGroup = (id: string) => `server:${id}`;
export const channelGroup = (id: string) => `channel:${id}`;
export const conversationGroup = (id: string) => `conversation:${id}`;
