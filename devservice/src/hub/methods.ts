import type { Service } from '../core/service.ts';
import { broadcastPresence } from '../domain/events.ts';

export function registerHubMethods(svc: Service): void {
  svc.hub.register('Ping', () => null);
  svc.hub.onPresence = (userId) => {
    const user = svc.state.users[userId];
    if (user) broadcastPresence(svc, user);
  };
}
