import type { RequestContext, RouteEntry } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, notFound } from '../core/errors.ts';
import type { Override } from '../core/state.ts';
import { objectBody, optionalString, readName } from '../domain/validate.ts';
import { categoryView, channelView } from '../domain/views.ts';
import { requireChannel, requireServer, requireServerPermission } from '../domain/access.ts';
import { addCategory, addChannel, serverChannels } from '../domain/structure.ts';
import { channelPermissions, isPermission, overridesFor } from '../domain/permissions.ts';
import { layoutChanged } from '../domain/events.ts';
import { deleteChannel as removeChannel, revokeChannelGroups } from '../domain/removal.ts';

const BASE = '/api/servers/:serverId';

function readOverrides(svc: Service, serverId: string, raw: unknown, scope: 'channel' | 'category', scopeId: string): Override[] {
  if (!Array.isArray(raw)) throw badRequest('request.invalid', '"overrides" must be a list.');
  const seen = new Set<string>();
  const out: Override[] = [];
  for (const item of raw) {
    if (!item || typeof item !== 'object') throw badRequest('request.invalid', 'Each override must be an object.');
    const o = item as Record<string, unknown>;
    const targetType = o.targetType;
    if (targetType !== 'Everyone' && targetType !== 'Role' && targetType !== 'Member')
      throw badRequest('request.invalid', 'Unknown targetType.');
    const targetRoleId = targetType === 'Role' ? o.targetRoleId : null;
    const targetUserId = targetType === 'Member' ? o.targetUserId : null;
    if (targetType === 'Role' && (typeof targetRoleId !== 'string' || svc.state.roles[targetRoleId]?.serverId !== serverId)) {
      throw badRequest('request.invalid', 'Unknown role in override.');
    }
    if (targetType === 'Member' && (typeof targetUserId !== 'string' || !svc.member(serverId, targetUserId))) {
      throw badRequest('request.invalid', 'Unknown member in override.');
    }
    const allow = Array.isArray(o.allowPermissions) ? o.allowPermissions : [];
    const deny = Array.isArray(o.denyPermissions) ? o.denyPermissions : [];
    if (![...allow, ...deny].every(isPermission)) throw badRequest('request.invalid', 'Unknown permission name.');
    const key = `${targetType}:${targetRoleId ?? ''}:${targetUserId ?? ''}`;
    if (seen.has(key)) throw badRequest('request.invalid', 'Duplicate override target.');
    seen.add(key);
    if (allow.length === 0 && deny.length === 0) continue;
    out.push({
      id: typeof o.id === 'string' && svc.state.overrides[o.id]?.scopeId === scopeId ? o.id : svc.nextId(),
      scope,
      scopeId,
      targetType,
      targetRoleId: (targetRoleId as string | null) ?? null,
      targetUserId: (targetUserId as string | null) ?? null,
      allowPermissions: [...new Set(allow as string[])],
      denyPermissions: [...new Set(deny as string[])].filter((p) => !allow.includes(p)),
    });
  }
  return out;
}

const overrideView = (o: Override) => ({
  id: o.id,
  targetType: o.targetType,
  targetRoleId: o.targetRoleId,
  targetUserId: o.targetUserId,
  allowPermissions: o.allowPermissions,
  denyPermissions: o.denyPermissions,
});

/** Saves the overrides of a channel or category; members who lost sight of a channel leave its hub group. */
function replaceOverrides(svc: Service, serverId: string, scope: 'channel' | 'category', scopeId: string, list: Override[]): void {
  for (const o of Object.values(svc.state.overrides)) if (o.scope === scope && o.scopeId === scopeId) delete svc.state.overrides[o.id];
  for (const o of list) svc.state.overrides[o.id] = o;
  revokeChannelGroups(svc, serverId);
  layoutChanged(svc, serverId);
}

function requireCategory(svc: Service, serverId: string, categoryId: string) {
  const c = svc.state.categories[categoryId];
  if (!c || c.serverId !== serverId) throw notFound('messages.category_not_found', 'Category not found.');
  return c;
}

function getChannels({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  return serverChannels(svc, params.serverId)
    .filter((c) => channelPermissions(svc, c, userId).includes('ViewChannel'))
    .sort((a, b) => a.position - b.position || a.id.localeCompare(b.id))
    .map((c) => channelView(svc, c, userId));
}

function getChannelCategories({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  return Object.values(svc.state.categories)
    .filter((c) => c.serverId === params.serverId)
    .sort((a, b) => a.position - b.position || a.id.localeCompare(b.id))
    .map(categoryView);
}

function createChannel({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'CreateChannels');
  const b = objectBody(body);
  const name = readName(b, 'request.invalid');
  const type = b.type ?? 'text';
  if (type !== 'text' && type !== 'voice') throw badRequest('request.invalid', '"type" must be "text" or "voice".');
  const categoryId = optionalString(b, 'categoryId') ?? null;
  if (categoryId && svc.state.categories[categoryId]?.serverId !== params.serverId)
    throw badRequest('request.invalid', 'Unknown category.');
  const topic = optionalString(b, 'topic', 'request.invalid', 1024)?.trim() || null;
  const channel = addChannel(svc, params.serverId, {
    name: type === 'text' ? name.toLowerCase().replace(/\s+/g, '-') : name,
    type,
    topic,
    categoryId,
  });
  layoutChanged(svc, params.serverId);
  return channelView(svc, channel, userId);
}

function updateChannel({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'EditChannels');
  const channel = requireChannel(svc, params.channelId, userId, params.serverId);
  const b = objectBody(body);
  if (b.name !== undefined) channel.name = readName(b, 'request.invalid');
  if (b.topic !== undefined) channel.topic = optionalString(b, 'topic', 'request.invalid', 1024)?.trim() || null;
  layoutChanged(svc, params.serverId);
  return channelView(svc, channel, userId);
}

function deleteChannel({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'DeleteChannels');
  removeChannel(svc, requireChannel(svc, params.channelId, userId, params.serverId));
}

function createCategory({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'CreateChannels');
  const category = addCategory(svc, params.serverId, readName(objectBody(body), 'request.invalid'));
  layoutChanged(svc, params.serverId);
  return categoryView(category);
}

function updateCategory({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'EditChannels');
  const c = requireCategory(svc, params.serverId, params.categoryId);
  c.name = readName(objectBody(body), 'request.invalid');
  layoutChanged(svc, params.serverId);
  return categoryView(c);
}

function deleteCategory({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'DeleteChannels');
  const c = requireCategory(svc, params.serverId, params.categoryId);
  // Channels of a deleted category move to the top level, after what is there.
  let next =
    Math.max(
      -1,
      ...serverChannels(svc, c.serverId)
        .filter((ch) => ch.categoryId === null)
        .map((ch) => ch.position),
      ...Object.values(svc.state.categories)
        .filter((x) => x.serverId === c.serverId)
        .map((x) => x.position),
    ) + 1;
  for (const ch of serverChannels(svc, c.serverId)
    .filter((ch) => ch.categoryId === c.id)
    .sort((a, b) => a.position - b.position)) {
    ch.categoryId = null;
    ch.position = next++;
  }
  for (const o of overridesFor(svc, 'category', c.id)) delete svc.state.overrides[o.id];
  delete svc.state.categories[c.id];
  layoutChanged(svc, params.serverId);
}

function reorderChannelLayout({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'ManageChannelOrder');
  const b = objectBody(body);
  const cats = Array.isArray(b.categories) ? b.categories : [];
  const chans = Array.isArray(b.channels) ? b.channels : [];
  // Validate everything first so that a bad entry changes nothing.
  const catUpdates = cats.map((x) => {
    const o = (x ?? {}) as Record<string, unknown>;
    if (typeof o.id !== 'string' || typeof o.position !== 'number')
      throw badRequest('request.invalid', 'Each category needs id and position.');
    return { category: requireCategory(svc, params.serverId, o.id), position: o.position };
  });
  const chanUpdates = chans.map((x) => {
    const o = (x ?? {}) as Record<string, unknown>;
    const channel = typeof o.id === 'string' ? svc.state.channels[o.id] : undefined;
    if (!channel || channel.serverId !== params.serverId || typeof o.position !== 'number')
      throw badRequest('request.invalid', 'Each channel needs a known id and a position.');
    const categoryId = o.categoryId ?? null;
    if (categoryId !== null && (typeof categoryId !== 'string' || svc.state.categories[categoryId]?.serverId !== params.serverId)) {
      throw badRequest('request.invalid', 'Unknown category.');
    }
    return { channel, categoryId: categoryId as string | null, position: o.position };
  });
  for (const u of catUpdates) u.category.position = u.position;
  for (const u of chanUpdates) {
    u.channel.categoryId = u.categoryId;
    u.channel.position = u.position;
  }
  layoutChanged(svc, params.serverId);
}

function getChannelPermissions({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'EditChannels');
  const channel = requireChannel(svc, params.channelId, userId, params.serverId);
  return overridesFor(svc, 'channel', channel.id).map(overrideView);
}

function replaceChannelPermissions({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'EditChannels');
  const channel = requireChannel(svc, params.channelId, userId, params.serverId);
  replaceOverrides(
    svc,
    params.serverId,
    'channel',
    channel.id,
    readOverrides(svc, params.serverId, objectBody(body).overrides, 'channel', channel.id),
  );
}

function getCategoryPermissions({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'EditChannels');
  return overridesFor(svc, 'category', requireCategory(svc, params.serverId, params.categoryId).id).map(overrideView);
}

function replaceCategoryPermissions({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'EditChannels');
  const c = requireCategory(svc, params.serverId, params.categoryId);
  replaceOverrides(
    svc,
    params.serverId,
    'category',
    c.id,
    readOverrides(svc, params.serverId, objectBody(body).overrides, 'category', c.id),
  );
}

export const channelRoutes: RouteEntry[] = [
  ['GET', `${BASE}/channels`, getChannels],
  ['GET', `${BASE}/channels/categories`, getChannelCategories],
  ['POST', `${BASE}/channels`, createChannel],
  ['PATCH', `${BASE}/channels/:channelId`, updateChannel],
  ['DELETE', `${BASE}/channels/:channelId`, deleteChannel],
  ['POST', `${BASE}/channels/categories`, createCategory],
  ['PATCH', `${BASE}/channels/categories/:categoryId`, updateCategory],
  ['DELETE', `${BASE}/channels/categories/:categoryId`, deleteCategory],
  ['PUT', `${BASE}/channels/layout`, reorderChannelLayout],
  ['GET', `${BASE}/channels/:channelId/permissions`, getChannelPermissions],
  ['PUT', `${BASE}/channels/:channelId/permissions`, replaceChannelPermissions],
  ['GET', `${BASE}/categories/:categoryId/permissions`, getCategoryPermissions],
  ['PUT', `${BASE}/categories/:categoryId/permissions`, replaceCategoryPermissions],
];
