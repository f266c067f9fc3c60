import type { RouteEntry } from '../core/http.ts';
import { authRoutes } from './auth.ts';
import { channelMessageRoutes } from './channelMessages.ts';
import { channelRoutes } from './channels.ts';
import { conversationRoutes } from './conversations.ts';
import { emojiRoutes } from './emojis.ts';
import { friendRoutes } from './friends.ts';
import { inviteRoutes } from './invites.ts';
import { linkPreviewRoutes } from './linkPreviews.ts';
import { memberRoutes } from './members.ts';
import { notificationRoutes } from './notifications.ts';
import { serverRoutes } from './servers.ts';
import { storageRoutes } from './storage.ts';
import { userRoutes } from './users.ts';

const health = () => ({ ok: true });

/** Every REST route of the service (and the storage endpoint), file by file. */
export const ROUTES: RouteEntry[] = [
  ['GET', '/api/health', health, { public: true }],
  ...authRoutes,
  ...storageRoutes,
  ...userRoutes,
  ...serverRoutes,
  ...channelRoutes,
  ...emojiRoutes,
  ...memberRoutes,
  ...inviteRoutes,
  ...channelMessageRoutes,
  ...conversationRoutes,
  ...friendRoutes,
  ...notificationRoutes,
  ...linkPreviewRoutes,
];
