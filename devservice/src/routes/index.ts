import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { registerAuthRoutes } from './auth.ts';
import { registerStorageRoutes } from './uploads.ts';
import { registerUserRoutes } from './users.ts';
import { registerServerRoutes } from './servers.ts';
import { registerMemberRoutes } from './members.ts';
import { registerChannelMessageRoutes } from './channelMessages.ts';

export function registerRoutes(r: Router, svc: Service): void {
  r.get('/api/health', () => ({ ok: true }), { public: true });
  registerAuthRoutes(r, svc);
  registerStorageRoutes(r, svc);
  registerUserRoutes(r, svc);
  registerServerRoutes(r, svc);
  registerMemberRoutes(r, svc);
  registerChannelMessageRoutes(r, svc);
}
