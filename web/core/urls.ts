// Addresses that come from other people or from the service: only http(s) ones are followed or loaded.

function parseAbsolute(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

export function isHttpUrl(text: string | null | undefined): text is string {
  if (!text) return false;
  const url = parseAbsolute(text);
  return url !== null && (url.protocol === 'http:' || url.protocol === 'https:');
}

/** The link's host name without a leading "www." label, or null when the text is not a URL. */
export function linkHost(text: string): string | null {
  const url = parseAbsolute(text);
  if (!url) return null;
  return url.hostname.replace(/^www\./i, '');
}
