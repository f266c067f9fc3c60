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

/**
 * An address the service handed over (an avatar, icon, banner, emoji, attachment, transfer address) as it
 * may be loaded: the address when it is absolute http(s), else null. Every such address goes through here
 * before it reaches a `src`, an `href` or the host, so a "javascript:" or "data:" one never does.
 */
export function serviceAddress(text: string | null | undefined): string | null {
  return isHttpUrl(text) ? text : null;
}

/**
 * A picture from another site (a link preview's image) only when it comes from the service's origin or a
 * subdomain of it, i.e. through the service; anything else is not fetched, so that viewing a message does
 * not tell that site who looked.
 */
export function servicePictureAddress(text: string | null | undefined, origin: string | null): string | null {
  const address = serviceAddress(text);
  const service = origin ? parseAbsolute(origin) : null;
  if (!address || !service) return null;
  const url = new URL(address);
  const sameScheme = url.protocol === service.protocol && url.port === service.port;
  const host = url.hostname.toLowerCase();
  const serviceHost = service.hostname.toLowerCase();
  return sameScheme && (host === serviceHost || host.endsWith(`.${serviceHost}`)) ? address : null;
}

/** The link's host name without a leading "www." label, or null when the text is not a URL. */
export function linkHost(text: string): string | null {
  const url = parseAbsolute(text);
  if (!url) return null;
  return url.hostname.replace(/^www\./i, '');
}
