// Reading the bearer token of a request; the service and the hub authenticate with it.

/** The token of an `Authorization: Bearer …` header, or null. */
export function bearerToken(header: string | string[] | undefined): string | null {
  return typeof header === 'string' && /^bearer /i.test(header) ? header.slice(7).trim() : null;
}
