import { api } from '../client';
import type { InvitePreview, JsonRecord } from '../records';
import { answer, path } from '../request';

export const inviteApi = {
  get(code: string): Promise<InvitePreview> {
    return answer(api.get(path`/invites/${code}`));
  },
  join<Server = JsonRecord>(code: string): Promise<Server> {
    return answer(api.post(path`/invites/${code}/join`));
  },
};
