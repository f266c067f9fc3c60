import { authApi, type RegisterInput } from '../api/modules/auth';
import type { LegalDocument } from '../api/modules/legal';
import type { LegalDocumentRef } from '../api/records';
import { useAuthStore } from './authStore';
import type { UserRecord } from './types';

// Sign-in and registration end like the hand-off: the answer becomes the stored
// session through setAuth. Failures reach the caller, which shows
// describeError(error, 'login.error.generic') under its form.

export async function signIn(identifier: string, password: string): Promise<UserRecord> {
  const session = await authApi.login(identifier, password);
  useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
  return session.user;
}

/** The documents a new account has to accept: every one the catalogue marks as required. */
export function requiredLegalDocuments(documents: readonly LegalDocument[]): LegalDocumentRef[] {
  return documents
    .filter((document) => document.requiredForRegistration === true)
    .map(({ slug, version }) => ({ slug, version }));
}

export async function registerAccount(input: RegisterInput): Promise<UserRecord> {
  const session = await authApi.register(input);
  useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
  return session.user;
}
