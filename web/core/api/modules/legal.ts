import { api } from '../client';
import { answer } from '../request';

export interface LegalDocument {
  slug: string;
  version: string;
  title?: string;
  requiredForRegistration?: boolean;
  [field: string]: unknown;
}

export const legalApi = {
  getCatalog(): Promise<{ documents: LegalDocument[] }> {
    return answer(api.get('/legal/catalog'));
  },
};
