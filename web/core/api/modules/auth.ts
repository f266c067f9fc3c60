import { api } from '../client';
import type { LegalDocumentRef } from '../records';
import { answer } from '../request';
import type { SessionRecord } from '../../session/types';

export interface RegisterInput {
  username: string;
  displayName?: string | null;
  email: string;
  password: string;
  acceptedLegalDocuments: LegalDocumentRef[];
}

export const authApi = {
  register(input: RegisterInput): Promise<SessionRecord> {
    const displayName = input.displayName?.trim() ?? '';
    return answer(
      api.post('/auth/register', {
        username: input.username,
        ...(displayName !== '' ? { displayName } : {}),
        email: input.email,
        password: input.password,
        acceptedLegalDocuments: input.acceptedLegalDocuments.map(({ slug, version }) => ({ slug, version })),
      }),
    );
  },
  login(identifier: string, password: string): Promise<SessionRecord> {
    return answer(api.post('/auth/login', { identifier, password }));
  },
  exchangeHandoff(code: string): Promise<SessionRecord> {
    return answer(api.post('/auth/handoff/exchange', { code }));
  },
  refresh(token: string): Promise<SessionRecord> {
    return answer(api.post('/auth/refresh', { token }));
  },
};
