import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { registerAuthRoutes } from './auth.ts';
import { registerStorageRoutes } from './uploads.ts';
import { registerUserRoutes } from './users.ts';
import { registerServerRoutes } from './servers.ts';
import { registerMemberRoutes } from './members.ts';
import { registerChannelMessageRoutes } from './channelMessages.ts';
import { registerConversationRoutes } from './conversations.ts';
import { registerFriendRoutes } from './friends.ts';
import { registerNotificationRoutes } from './notifications.ts';
import { registerInviteRoutes } from './invites.ts';
import { registerExtraRoutes } from './extras.ts';

export function registerRoutes(r: Router, svc: Service): void {
  r.get('/api/health', () => ({ ok: true }), { public: true });
  registerAuthRoutes(r, svc);
  registerStorageRoutes(r, svc);
  registerUserRoutes(r, svc);
  registerServerRoutes(r, svc);
  registerMemberRoutes(r, svc);
  registerChannelMessageRoutes(r, svc);
  registerConversationRoutes(r, svc);
  registerFriendRoutes(r, svc);
  registerNotificationRoutes(r, svc);
  registerInviteRoutes(r, svc);
  registerExtraRoutes(r, svc);
}
