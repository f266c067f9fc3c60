import type { LegalDocument, LegalDocumentRef } from '../../core/api';

/** Accepted version of each document, by slug. */
export type AcceptedVersions = Readonly<Record<string, string>>;

export function requiredDocuments(documents: readonly LegalDocument[]): LegalDocument[] {
  return documents.filter((doc) => doc.requiredForRegistration === true);
}

/** A tick counts only for the version it was given to. */
export function isAccepted(accepted: AcceptedVersions, doc: LegalDocument): boolean {
  return Object.prototype.hasOwnProperty.call(accepted, doc.slug) && accepted[doc.slug] === doc.version;
}

export function setAccepted(accepted: AcceptedVersions, doc: LegalDocument, ticked: boolean): AcceptedVersions {
  const next: Record<string, string> = { ...accepted };
  if (ticked) next[doc.slug] = doc.version;
  else delete next[doc.slug];
  return next;
}

export type RegistrationGate =
  { kind: 'loading' } | { kind: 'missingAcceptance' } | { kind: 'ready'; acceptedLegalDocuments: LegalDocumentRef[] };

/** Whether registration may be sent with the agreements as they stand. */
export function registrationGate(
  documents: readonly LegalDocument[],
  catalogLoading: boolean,
  accepted: AcceptedVersions,
): RegistrationGate {
  const required = requiredDocuments(documents);
  if (catalogLoading || required.length === 0) return { kind: 'loading' };
  if (!required.every((doc) => isAccepted(accepted, doc))) return { kind: 'missingAcceptance' };
  return {
    kind: 'ready',
    acceptedLegalDocuments: required.map((doc) => ({ slug: doc.slug, version: doc.version })),
  };
}

/** Reads the catalogue answer defensively: anything that is not a document list counts as empty. */
export function catalogDocuments(answer: unknown): LegalDocument[] {
  const documents = (answer as { documents?: unknown } | null | undefined)?.documents;
  if (!Array.isArray(documents)) return [];
  return documents.filter(
    (doc): doc is LegalDocument =>
      typeof doc === 'object' && doc !== null && typeof doc.slug === 'string' && typeof doc.version === 'string',
  );
}
