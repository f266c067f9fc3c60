// The content policy of the front end served to a browser (`./run --browser`, the production web build's
// server), the same rules as the desktop host's: this origin's own files, the service origin and its
// subdomains (where storage and voice servers live), no framing by any page, no plug-ins, no inline script.
// Link-preview images of other sites are not loaded at all (the image rule names only the service), so
// viewing a message tells no third party who looked. Read at build time by vite.config.ts and by the test
// server; never part of the page's own code.

interface Origin {
  scheme: string;
  host: string;
  port: string;
}

function parseOrigin(text: string | undefined): Origin | null {
  if (!text) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if ((url.protocol !== 'http:' && url.protocol !== 'https:') || !url.hostname || /[\s;,']/.test(url.host)) return null;
  // An origin carries no user name or password; an address that does is not taken as the service's.
  if (url.username || url.password) return null;
  return { scheme: url.protocol.slice(0, -1), host: url.hostname.toLowerCase(), port: url.port };
}

const isIpLiteral = (host: string) => host.startsWith('[') || /^[\d.]+$/.test(host);

export function isLoopbackHost(host: string): boolean {
  return host === 'localhost' || host === '[::1]' || (isIpLiteral(host) && host.startsWith('127.')) || host.endsWith('.localhost');
}

/** The origin and every subdomain of it, in `scheme`. */
function originSources(o: Origin, scheme: string): string {
  const port = o.port ? `:${o.port}` : '';
  const own = `${scheme}://${o.host}${port}`;
  return isIpLiteral(o.host) ? own : `${own} ${scheme}://*.${o.host}${port}`;
}

/**
 * On a loopback service (development), its media stand-in and storage answer on other loopback ports: the
 * allowances of the desktop host's development policy (web/contentPolicy.test.ts compares the two).
 */
const LOOPBACK_MEDIA = 'http://localhost:* https://localhost:* http://127.0.0.1:* https://127.0.0.1:*';
const LOOPBACK_CONNECT = `${LOOPBACK_MEDIA} ws://localhost:* wss://localhost:* ws://127.0.0.1:* wss://127.0.0.1:*`;

/** The policy header value for a browser build that talks to `serviceOrigin`. */
export function browserContentPolicy(serviceOrigin: string | undefined): string {
  const o = parseOrigin(serviceOrigin);
  const loopback = o !== null && isLoopbackHost(o.host);
  const plain = loopback && o?.scheme === 'http';
  const service = o ? originSources(o, plain ? 'http' : 'https') : '';
  const socket = o ? originSources(o, plain ? 'ws' : 'wss') : '';
  const join = (...parts: string[]) => parts.filter(Boolean).join(' ');
  const media = join("'self' data: blob:", service, loopback ? LOOPBACK_MEDIA : '');
  return [
    "default-src 'self' data: blob:",
    "base-uri 'self'",
    "form-action 'self'",
    "object-src 'none'",
    "frame-ancestors 'none'",
    `img-src ${media}`,
    `media-src ${media}`,
    `font-src ${join("'self' data:", service, loopback ? LOOPBACK_MEDIA : '')}`,
    "style-src 'self' 'unsafe-inline'",
    "script-src 'self' 'wasm-unsafe-eval'",
    "worker-src 'self' blob:",
    `connect-src ${join("'self'", service, socket, loopback ? LOOPBACK_CONNECT : '')}`,
  ].join('; ');
}
