import { api } from '../client';
import type { JsonRecord } from '../records';
import { answer, done, path, query } from '../request';

export const friendsApi = {
  getOverview<Overview = JsonRecord>(): Promise<Overview> {
    return answer(api.get('/friends'));
  },
  search<Result = JsonRecord>(q: string): Promise<Result[]> {
    return answer(api.get('/friends/search', { params: query({ q }) }));
  },
  sendRequest(targetUserId: string): Promise<void> {
    return done(api.post('/friends/requests', { targetUserId }));
  },
  acceptRequest(friendshipId: string): Promise<void> {
    return done(api.post(path`/friends/requests/${friendshipId}/accept`));
  },
  rejectRequest(friendshipId: string): Promise<void> {
    return done(api.post(path`/friends/requests/${friendshipId}/reject`));
  },
  cancelRequest(friendshipId: string): Promise<void> {
    return done(api.delete(path`/friends/requests/${friendshipId}`));
  },
  removeFriend(userId: string): Promise<void> {
    return done(api.delete(path`/friends/${userId}`));
  },
  blockUser(targetUserId: string): Promise<void> {
    return done(api.post('/friends/blocks', { targetUserId }));
  },
  unblockUser(userId: string): Promise<void> {
    return done(api.delete(path`/friends/blocks/${userId}`));
  },
};
