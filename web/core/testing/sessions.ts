import { useAuthStore } from '../session/authStore';
import type { UserRecord } from '../session/types';
import type { LocalService } from './localService';

/** Signs the page in as a user of the local service (by user name), as a stored session. */
export async function signInAs(service: LocalService, username: string): Promise<UserRecord> {
  const session = await service.session(username);
  const user = session.user as unknown as UserRecord;
  useAuthStore.getState().setAuth(user, session.accessToken, session.refreshToken);
  return user;
}

/** The id of a user of the local service, by user name. */
export async function userIdOf(service: LocalService, username: string): Promise<string> {
  const user = (await service.world()).users.find((entry) => entry.username === username);
  if (!user) throw new Error(`no user ${username}`);
  return user.id;
}
