export interface LegalDocument {
  slug: string;
  version: string;
  title: string;
  summary: string;
  eyebrow: string;
  updatedAt: string;
  requiredForRegistration: boolean;
  sections: { title: string; paragraphs?: string[]; bullets?: string[] }[];
}

export const LEGAL_DOCUMENTS: LegalDocument[] = [
  {
    slug: 'terms-of-service',
    version: '2026-03-01',
    title: 'Terms of Service',
    summary: 'The rules for using Vesmaro servers, messages and voice rooms.',
    eyebrow: 'Agreement',
    updatedAt: '2026-03-01',
    requiredForRegistration: true,
    sections: [
      { title: 'Using the service', paragraphs: ['Be respectful to other members and follow each server’s rules.'] },
      { title: 'Your content', bullets: ['You keep the rights to what you post.', 'Do not post content you have no right to share.'] },
    ],
  },
  {
    slug: 'privacy-policy',
    version: '2026-03-01',
    title: 'Privacy Policy',
    summary: 'What we store about you and why.',
    eyebrow: 'Privacy',
    updatedAt: '2026-03-01',
    requiredForRegistration: true,
    sections: [
      { title: 'What we store', paragraphs: ['Your account details, your messages and the servers you join.'] },
      { title: 'Your choices', bullets: ['You can change your profile at any time.', 'You can block people and limit direct messages.'] },
    ],
  },
  {
    slug: 'community-guidelines',
    version: '2025-11-15',
    title: 'Community Guidelines',
    summary: 'How we keep communities safe.',
    eyebrow: 'Community',
    updatedAt: '2025-11-15',
    requiredForRegistration: false,
    sections: [{ title: 'Safety first', paragraphs: ['Report content that harms others.'] }],
  },
];
