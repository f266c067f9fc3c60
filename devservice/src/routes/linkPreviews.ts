import type { RequestContext, RouteEntry } from '../core/http.ts';
import { badRequest, notFound } from '../core/errors.ts';
import { objectBody, optionalString } from '../domain/validate.ts';
import { resolvePreview } from '../domain/linkPreviews.ts';

/** Loopback pages are read; everything else comes from the built-in fixture. */
async function resolve({ body }: RequestContext) {
  const url = (optionalString(objectBody(body), 'url', 'request.invalid', 2000) ?? '').trim();
  if (!/^https?:\/\//i.test(url)) throw badRequest('request.invalid', 'Only http and https addresses have previews.');
  const preview = await resolvePreview(url);
  if (!preview) throw notFound('link_previews.unavailable', 'No preview is available for this address.');
  return preview;
}

export const linkPreviewRoutes: RouteEntry[] = [['POST', '/api/link-previews/resolve', resolve]];
