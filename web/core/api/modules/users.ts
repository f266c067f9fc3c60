import { api } from '../client';
import type { JsonRecord, UploadFileInfo, UploadSession } from '../records';
import { answer, path } from '../request';
import type { Presence } from '../../presence/values';
import type { UserRecord } from '../../session/types';

export interface UserChanges {
  status?: Presence;
  displayName?: string;
  allowDirectMessagesFromNonFriends?: boolean;
}

export const userApi = {
  getMe(): Promise<UserRecord> {
    return answer(api.get('/users/me'));
  },
  updateMe(changes: UserChanges): Promise<UserRecord> {
    return answer(api.patch('/users/me', changes));
  },
  createAvatarUploadSession(file: UploadFileInfo): Promise<UploadSession> {
    return answer(api.post('/users/me/avatar/upload-session', uploadBody(file)));
  },
  finalizeAvatarUpload(objectKey: string): Promise<UserRecord> {
    return answer(api.post('/users/me/avatar/complete', { objectKey }));
  },
  deleteAvatar(): Promise<UserRecord> {
    return answer(api.delete('/users/me/avatar'));
  },
  getEmojis<Emoji = JsonRecord>(): Promise<Emoji[]> {
    return answer(api.get('/users/me/emojis'));
  },
  getProfileSummary<Profile = JsonRecord>(userId: string): Promise<Profile> {
    return answer(api.get(path`/users/${userId}/profile`));
  },
  getNote(userId: string): Promise<{ content: string | null }> {
    return answer(api.get(path`/users/${userId}/note`));
  },
  saveNote(userId: string, content: string): Promise<{ content: string | null }> {
    return answer(api.put(path`/users/${userId}/note`, { content: content.trim() }));
  },
};

export function uploadBody({ fileName, contentType, size }: UploadFileInfo): UploadFileInfo {
  return { fileName, contentType, size };
}
