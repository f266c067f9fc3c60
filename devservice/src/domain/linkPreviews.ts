import type { LinkPreview } from '../core/state.ts';

/** Built-in previews: the service never reaches the outside network for previews. */
const FIXTURE: Record<string, Omit<LinkPreview, 'url'>> = {
  'journal.localhost': {
    siteName: 'Example Journal',
    title: 'Example Journal',
    description: 'Stories from the example network.',
    imageUrl: null,
  },
  'vesmaro.localhost': {
    siteName: 'Vesmaro',
    title: 'Vesmaro — community and voice',
    description: 'Bring your servers, friends and voice rooms together.',
    imageUrl: null,
  },
  'github.com': { siteName: 'GitHub', title: 'GitHub', description: 'Where software is built.', imageUrl: null },
  'www.youtube.com': { siteName: 'YouTube', title: 'YouTube', description: 'Video sharing.', imageUrl: null },
  'en.wikipedia.org': { siteName: 'Wikipedia', title: 'Wikipedia', description: 'The free encyclopedia.', imageUrl: null },
};

export function isLoopbackHost(host: string): boolean {
  return host === '127.0.0.1' || host === 'localhost' || host === '[::1]' || host === '::1';
}

/** A path segment as readable text; malformed percent-encoding (`/wiki/100%`) is an ordinary address and stays as written. */
function decodePathSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function fixturePreview(url: string): LinkPreview | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const entry = FIXTURE[parsed.hostname.toLowerCase()];
  if (!entry) return null;
  const segment = decodePathSegment(parsed.pathname.split('/').filter(Boolean).pop() ?? '');
  const title = segment ? segment.replace(/[-_]+/g, ' ').replace(/^\w/, (c) => c.toUpperCase()) : entry.title;
  return { url, ...entry, title };
}

const META = (html: string, prop: string) =>
  new RegExp(`<meta[^>]+(?:property|name)=["']${prop}["'][^>]*content=["']([^"']*)["']`, 'i').exec(html)?.[1] ??
  new RegExp(`<meta[^>]+content=["']([^"']*)["'][^>]*(?:property|name)=["']${prop}["']`, 'i').exec(html)?.[1] ??
  null;

/** Fixture entries, or a page on loopback read for its title and Open Graph tags. */
export async function resolvePreview(url: string, signal?: AbortSignal): Promise<LinkPreview | null> {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return null;
  if (!isLoopbackHost(parsed.hostname)) return fixturePreview(url);
  try {
    const res = await fetch(parsed, { signal: signal ?? AbortSignal.timeout(3000), redirect: 'error' });
    if (!res.ok || !(res.headers.get('content-type') ?? '').includes('html')) return null;
    const html = (await res.text()).slice(0, 256 * 1024);
    const title = META(html, 'og:title') ?? /<title[^>]*>([^<]*)<\/title>/i.exec(html)?.[1]?.trim() ?? null;
    return {
      url,
      siteName: META(html, 'og:site_name') ?? parsed.host,
      title,
      description: META(html, 'og:description') ?? META(html, 'description'),
      imageUrl: META(html, 'og:image'),
    };
  } catch {
    return null;
  }
}
