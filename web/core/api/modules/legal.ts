import { api } from '../client';
import { answer } from '../request';

export interface LegalSection {
  title: string;
  paragraphs?: string[];
  bullets?: string[];
}

/** A document of the legal catalogue, shown and accepted at registration. */
export interface LegalDocument {
  slug: string;
  version: string;
  title: string;
  summary: string;
  eyebrow: string;
  updatedAt: string;
  requiredForRegistration: boolean;
  sections: LegalSection[];
}

export const legalApi = {
  getCatalog(): Promise<{ documents: LegalDocument[] }> {
    return answer(api.get('/legal/catalog'));
  },
};
