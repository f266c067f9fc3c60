import type { IncomingMessage, ServerResponse } from 'node:http';
import { ApiError } from '../core/errors.ts';
import { readJsonBody, sendJson } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import type { Presence } from '../core/state.ts';
import { createHandoffCode, createUser, findUserByIdentifier, session, setPlatformBan, storeUser } from '../domain/accounts.ts';
import { hashPassword } from '../core/passwords.ts';
import { addMember } from '../domain/structure.ts';
import { broadcastPresence, membersChanged } from '../domain/events.ts';
import { applyScenario, isScenario, seedServer } from '../domain/seed.ts';
import { objectBody, optionalBoolean, optionalNumber, optionalString, stringList } from '../domain/validate.ts';
import { presenceOf, serverView, sessionUserView } from '../domain/views.ts';
import { channelGroup, conversationGroup, serverGroup } from '../domain/groups.ts';
import { joinVoice, leaveVoice } from '../domain/voice.ts';
import type { ControlContext, ControlHandler, ControlState } from './state.ts';
import { listStreams, postMessage, startStream, stopStreams } from './streams.ts';

const PRESENCES: (Presence | null)[] = ['online', 'idle', 'dnd', 'offline', null];

function userRef(svc: Service, body: Record<string, unknown>, key = 'userId'): string {
  const id = optionalString(body, key);
  if (id && svc.state.users[id]) return id;
  const name = optionalString(body, key === 'userId' ? 'username' : key.replace(/Id$/, 'Username'));
  const byName = name ? findUserByIdentifier(svc, name) : undefined;
  if (byName) return byName.id;
  throw new ApiError(404, 'control.user_not_found', 'No such user.');
}

function ruleInput(body: Record<string, unknown>) {
  const path = optionalString(body, 'path');
  if (!path) throw new ApiError(400, 'control.path_required', '"path" is required.');
  return {
    method: optionalString(body, 'method')?.toUpperCase() ?? null,
    path,
    prefix: optionalBoolean(body, 'prefix') ?? false,
  };
}

/** Drops every hub connection, clears state, rules, logs and streams, then loads the scenario. */
async function reset({ svc, control, body }: ControlContext) {
  const scenario = optionalString(body, 'scenario') ?? 'empty';
  if (!isScenario(scenario)) throw new ApiError(400, 'control.scenario_unknown', `Unknown scenario "${scenario}".`);
  svc.hub.drop({ allowReconnect: false, error: 'Service reset.' });
  svc.clear();
  control.clear();
  await applyScenario(svc, scenario);
  svc.persist();
  return { ok: true, scenario };
}

const listUsers = ({ svc }: ControlContext) =>
  Object.values(svc.state.users).map((u) => ({ ...sessionUserView(svc, u), isBot: u.isBot, platformBanned: u.platformBanned }));

async function addUser({ svc, body }: ControlContext) {
  const username = optionalString(body, 'username') ?? '';
  const user = await createUser(svc, {
    username,
    password: optionalString(body, 'password') ?? 'vesmaro-test',
    email: optionalString(body, 'email') ?? `${username}@example.test`,
    displayName: optionalString(body, 'displayName'),
  });
  user.platformBanned = optionalBoolean(body, 'platformBanned') ?? false;
  svc.persist();
  return session(svc, user);
}

function changeUser({ svc, body, parts }: ControlContext) {
  const user = svc.state.users[parts[1]];
  if (!user) throw new ApiError(404, 'control.user_not_found', 'No such user.');
  const presence = body.simulatedPresence;
  if (presence !== undefined && !PRESENCES.includes(presence as Presence | null)) {
    throw new ApiError(400, 'control.presence_invalid', '"simulatedPresence" must be online, idle, dnd, offline or null.');
  }
  const banned = optionalBoolean(body, 'platformBanned');
  if (banned !== undefined) setPlatformBan(svc, user, banned);
  if (presence !== undefined) {
    // The shown presence changes as if the person had chosen it: everyone who sees them hears of it.
    const before = presenceOf(svc, user);
    user.simulatedPresence = presence as Presence | null;
    if (presenceOf(svc, user) !== before) broadcastPresence(svc, user);
  }
  const isAdmin = optionalBoolean(body, 'isPlatformAdmin');
  if (isAdmin !== undefined) user.isPlatformAdmin = isAdmin;
  svc.persist();
  return sessionUserView(svc, user);
}

const createSession = ({ svc, body }: ControlContext) => session(svc, svc.state.users[userRef(svc, body)]);

const createHandoff = ({ svc, body }: ControlContext) => createHandoffCode(svc, userRef(svc, body));

function addServer({ svc, body }: ControlContext) {
  const ownerId = userRef(svc, body, 'ownerId');
  const memberIds = stringList(body, 'memberIds', 'request.invalid', false);
  const server = seedServer(svc, { name: optionalString(body, 'name') ?? 'Test server', ownerId, memberIds });
  svc.persist();
  return {
    server: serverView(svc, server, ownerId),
    channels: Object.values(svc.state.channels).filter((c) => c.serverId === server.id),
    categories: Object.values(svc.state.categories).filter((c) => c.serverId === server.id),
    roles: Object.values(svc.state.roles).filter((r) => r.serverId === server.id),
  };
}

const listServers = ({ svc }: ControlContext) => Object.values(svc.state.servers);

const MEMBER_PRESENCES: Presence[] = ['online', 'idle', 'dnd', 'offline'];

/**
 * Adds `count` generated people to a server (scale runs): user names `<prefix>0001`…, password
 * "vesmaro-test", presences cycling online, idle, dnd, offline; every `roleEvery`th one holds `roleId`.
 */
async function addGeneratedMembers({ svc, body, parts }: ControlContext) {
  const server = svc.state.servers[parts[1]];
  if (!server) throw new ApiError(404, 'control.server_not_found', 'No such server.');
  const count = optionalNumber(body, 'count') ?? 0;
  if (!Number.isInteger(count) || count < 1 || count > 10_000)
    throw new ApiError(400, 'control.count_invalid', '"count" must be 1 to 10000.');
  const prefix = (optionalString(body, 'prefix') ?? 'member').toLowerCase();
  if (!/^[a-z][a-z0-9]{0,15}$/.test(prefix))
    throw new ApiError(400, 'control.prefix_invalid', '"prefix" must be 1 to 16 letters and digits.');
  const roleId = optionalString(body, 'roleId');
  if (roleId && svc.state.roles[roleId]?.serverId !== server.id)
    throw new ApiError(400, 'control.role_invalid', 'No such role in the server.');
  const roleEvery = optionalNumber(body, 'roleEvery') ?? 10;
  if (!Number.isInteger(roleEvery) || roleEvery < 1)
    throw new ApiError(400, 'control.role_every_invalid', '"roleEvery" must be a positive whole number.');
  const taken = new Set(Object.values(svc.state.users).map((u) => u.username));
  const passwordHash = await hashPassword('vesmaro-test');
  const width = Math.max(4, String(count).length);
  const names = Array.from({ length: count }, (_, index) => `${prefix}${String(index + 1).padStart(width, '0')}`);
  const clash = names.find((name) => taken.has(name));
  if (clash) throw new ApiError(409, 'auth.username_taken', `"${clash}" is already taken.`);
  const userIds: string[] = [];
  for (let i = 1; i <= count; i++) {
    const username = names[i - 1];
    const { id } = storeUser(svc, {
      username,
      displayName: `${prefix[0].toUpperCase()}${prefix.slice(1)} ${i}`,
      email: `${username}@example.test`,
      passwordHash,
      simulatedPresence: MEMBER_PRESENCES[(i - 1) % MEMBER_PRESENCES.length],
    });
    const member = addMember(svc, server.id, id);
    if (roleId && i % roleEvery === 0) member.roleIds = [roleId];
    userIds.push(id);
  }
  svc.persist();
  membersChanged(svc, server.id);
  return { added: count, first: userIds[0], last: userIds[userIds.length - 1] };
}

const world = ({ svc }: ControlContext) => ({
  users: Object.values(svc.state.users).map((u) => ({ id: u.id, username: u.username, displayName: u.displayName })),
  servers: Object.values(svc.state.servers).map((s) => ({
    ...s,
    channels: Object.values(svc.state.channels).filter((c) => c.serverId === s.id),
    roles: Object.values(svc.state.roles).filter((r) => r.serverId === s.id),
  })),
  conversations: Object.values(svc.state.conversations),
});

function addFault({ control, body }: ControlContext) {
  const rule = {
    id: control.nextId(),
    ...ruleInput(body),
    remaining: optionalNumber(body, 'count') ?? 1,
    status: optionalNumber(body, 'status') ?? 500,
    body: body.body,
  };
  control.faults.push(rule);
  return rule;
}

const listFaults = ({ control }: ControlContext) => control.faults;

function clearFaults({ control }: ControlContext) {
  control.faults = [];
}

function addDelay({ control, body }: ControlContext) {
  const rule = {
    id: control.nextId(),
    ...ruleInput(body),
    ms: optionalNumber(body, 'ms') ?? 1000,
    remaining: optionalNumber(body, 'count') ?? null,
  };
  control.delays.push(rule);
  return rule;
}

const listDelays = ({ control }: ControlContext) => control.delays;

function clearDelays({ control }: ControlContext) {
  control.delays = [];
}

function listRequests({ control, url }: ControlContext) {
  const path = url.searchParams.get('path');
  const method = url.searchParams.get('method');
  return control.requestLog.filter((r) => (!path || r.path.startsWith(path)) && (!method || r.method === method.toUpperCase()));
}

function clearRequests({ control }: ControlContext) {
  control.requestLog = [];
}

function listInvocations({ control, url }: ControlContext) {
  const target = url.searchParams.get('target');
  return control.hubLog.filter((e) => !target || e.target === target);
}

function clearInvocations({ control }: ControlContext) {
  control.hubLog = [];
}

const countConnections = ({ svc }: ControlContext) => ({ count: svc.hub.connectionCount() });

const dropConnections = ({ svc, body }: ControlContext) => ({
  dropped: svc.hub.drop({
    userId: body.userId || body.username ? userRef(svc, body) : undefined,
    allowReconnect: optionalBoolean(body, 'allowReconnect') ?? true,
    error: optionalString(body, 'error'),
  }),
});

/** Sends any event to users and groups; answers how many connections it reached. */
function pushEvent({ svc, body }: ControlContext) {
  const event = optionalString(body, 'event');
  if (!event) throw new ApiError(400, 'control.event_required', '"event" is required.');
  const groups: string[] = [];
  const group = optionalString(body, 'group');
  if (group) groups.push(group);
  const serverId = optionalString(body, 'serverId');
  if (serverId) groups.push(serverGroup(serverId));
  const channelId = optionalString(body, 'channelId');
  if (channelId) groups.push(channelGroup(channelId));
  const conversationId = optionalString(body, 'conversationId');
  if (conversationId) groups.push(conversationGroup(conversationId));
  const users = stringList(body, 'userIds', 'request.invalid', false);
  if (body.userId || body.username) users.push(userRef(svc, body));
  if (groups.length === 0 && users.length === 0) throw new ApiError(400, 'control.target_required', 'Name a user or a group.');
  return { delivered: svc.hub.send({ users, groups }, event, body.payload ?? {}) };
}

function setTokenLifetime({ svc, body }: ControlContext) {
  const seconds = optionalNumber(body, 'accessTokenSeconds');
  if (!seconds || seconds < 1) throw new ApiError(400, 'control.lifetime_invalid', '"accessTokenSeconds" must be at least 1.');
  svc.config.accessTokenSeconds = seconds;
  return { accessTokenSeconds: seconds };
}

function expireTokens({ svc, body }: ControlContext) {
  svc.tokenGeneration += 1;
  if (optionalBoolean(body, 'refreshTokens')) svc.state.refreshTokens = {};
  return { generation: svc.tokenGeneration };
}

/** Puts a user into a voice room (`channelId` or `conversationId`) or, with neither, out of voice. */
function placeInVoice({ svc, body }: ControlContext) {
  const userId = optionalString(body, 'userId') ?? '';
  if (!svc.state.users[userId]) throw new ApiError(404, 'control.user_not_found', 'No such user.');
  const channelId = optionalString(body, 'channelId');
  const conversationId = optionalString(body, 'conversationId');
  if (channelId) {
    const channel = svc.state.channels[channelId];
    if (!channel || channel.type !== 'voice') throw new ApiError(404, 'control.channel_not_found', 'No such voice channel.');
    return joinVoice(svc, userId, 'channel', channel.id, channel.serverId, { canPublishMicrophone: true, canShareScreen: true });
  }
  if (conversationId) {
    if (!svc.state.conversations[conversationId]) throw new ApiError(404, 'control.conversation_not_found', 'No such conversation.');
    return joinVoice(svc, userId, 'conversation', conversationId, null, { canPublishMicrophone: true, canShareScreen: true });
  }
  leaveVoice(svc, userId);
}

function setStorage({ svc, body }: ControlContext) {
  const ready = optionalBoolean(objectBody(body), 'ready');
  if (ready === undefined) throw new ApiError(400, 'control.ready_required', '"ready" is required.');
  svc.storageReady = ready;
  return { ready };
}

function setConfig({ svc, body }: ControlContext) {
  const limit = optionalNumber(body, 'uploadLimitBytes');
  if (limit !== undefined) svc.config.uploadLimitBytes = limit;
  const policy = optionalNumber(body, 'uploadPolicySeconds');
  if (policy !== undefined) svc.config.uploadPolicySeconds = policy;
  const handoff = optionalNumber(body, 'handoffSeconds');
  if (handoff !== undefined) svc.config.handoffSeconds = handoff;
  return {
    uploadLimitBytes: svc.config.uploadLimitBytes,
    uploadPolicySeconds: svc.config.uploadPolicySeconds,
    handoffSeconds: svc.config.handoffSeconds,
  };
}

/** Method and path below `/__control/`; a path of one word also takes an id after it (`users/<id>`, `streams/<id>`). */
const CONTROL_ROUTES: [string, string, ControlHandler][] = [
  ['POST', 'reset', reset],
  ['GET', 'world', world],
  ['GET', 'users', listUsers],
  ['POST', 'users', addUser],
  ['PATCH', 'users', changeUser],
  ['POST', 'sessions', createSession],
  ['POST', 'handoff', createHandoff],
  ['POST', 'servers', addServer],
  ['GET', 'servers', listServers],
  ['POST', 'servers/members', addGeneratedMembers], // servers/<id>/members
  ['POST', 'messages', postMessage],
  ['POST', 'streams', startStream],
  ['GET', 'streams', listStreams],
  ['DELETE', 'streams', stopStreams],
  ['POST', 'faults', addFault],
  ['GET', 'faults', listFaults],
  ['DELETE', 'faults', clearFaults],
  ['POST', 'delays', addDelay],
  ['GET', 'delays', listDelays],
  ['DELETE', 'delays', clearDelays],
  ['GET', 'requests', listRequests],
  ['DELETE', 'requests', clearRequests],
  ['GET', 'hub/connections', countConnections],
  ['GET', 'hub/invocations', listInvocations],
  ['DELETE', 'hub/invocations', clearInvocations],
  ['POST', 'hub/drop', dropConnections],
  ['POST', 'hub/push', pushEvent],
  ['PUT', 'tokens/lifetime', setTokenLifetime],
  ['POST', 'tokens/expire', expireTokens],
  ['POST', 'voice', placeInVoice],
  ['PUT', 'storage', setStorage],
  ['PUT', 'config', setConfig],
];

const HANDLERS = new Map(CONTROL_ROUTES.map(([method, path, handler]) => [`${method} ${path}`, handler]));

export async function handleControl(
  svc: Service,
  control: ControlState,
  req: IncomingMessage,
  res: ServerResponse,
  url: URL,
): Promise<void> {
  const parts = url.pathname.slice('/__control/'.length).split('/').filter(Boolean);
  const method = req.method ?? 'GET';
  try {
    const body = objectBody(await readJsonBody(req));
    // "servers/<id>/members" and the like: a collection, a record id, an operation on that record.
    const onRecord = parts.length === 3 ? HANDLERS.get(`${method} ${parts[0]}/${parts[2]}`) : undefined;
    const handler = HANDLERS.get(`${method} ${parts.join('/')}`) ?? onRecord ?? HANDLERS.get(`${method} ${parts[0]}`);
    if (!handler) throw new ApiError(404, 'not_found', 'Unknown control operation.');
    const result = await handler({ svc, control, body, url, parts });
    sendJson(res, 200, result ?? { ok: true });
  } catch (err) {
    if (err instanceof ApiError) return sendJson(res, err.status, err.body());
    console.error('[devservice] control failed', err);
    sendJson(res, 500, { code: 'server.error', message: String(err) });
  }
}
