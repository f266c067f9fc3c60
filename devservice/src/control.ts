import type { IncomingMessage, ServerResponse } from 'node:http';
import { ApiError } from './core/errors.ts';
import { readJsonBody, sendJson } from './core/http.ts';
import type { Service } from './core/service.ts';
import { emptyState } from './core/state.ts';
import { createHandoffCode, createUser, findUserByIdentifier, session } from './routes/auth.ts';
import { applyScenario, isScenario, seedServer } from './seed.ts';
import { objectBody, optionalBoolean, optionalNumber, optionalString, stringList } from './domain/validate.ts';
import { serverView, sessionUserView } from './domain/views.ts';
import { channelGroup, conversationGroup, serverGroup, userGroup } from './hub/hub.ts';
import { controlExtensions } from './controlStreams.ts';

type ControlHandler = (svc: Service, body: Record<string, unknown>, url: URL, parts: string[]) => unknown | Promise<unknown>;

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

const routes: Record<string, ControlHandler> = {
  'POST reset': async (svc, body) => {
    const scenario = optionalString(body, 'scenario') ?? 'empty';
    if (!isScenario(scenario)) throw new ApiError(400, 'control.scenario_unknown', `Unknown scenario "${scenario}".`);
    svc.hub.drop({ allowReconnect: false, error: 'Service reset.' });
    svc.state = emptyState();
    svc.faults = [];
    svc.delays = [];
    svc.requestLog = [];
    svc.hubLog = [];
    svc.handoffCodes.clear();
    svc.objects.clear();
    svc.voice.clear();
    svc.writtenObjects.clear();
    controlExtensions.stopAll(svc);
    await applyScenario(svc, scenario);
    svc.persist();
    return { ok: true, scenario };
  },
  'GET users': (svc) => Object.values(svc.state.users).map((u) => ({ ...sessionUserView(svc, u), isBot: u.isBot, platformBanned: u.platformBanned })),
  'POST users': async (svc, body) => {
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
  },
  'PATCH users': (svc, body, _url, parts) => {
    const user = svc.state.users[parts[1]];
    if (!user) throw new ApiError(404, 'control.user_not_found', 'No such user.');
    const banned = optionalBoolean(body, 'platformBanned');
    if (banned !== undefined) {
      user.platformBanned = banned;
      if (banned) {
        svc.hub.send({ users: [user.id] }, 'PlatformAccessRevoked', { userId: user.id });
        svc.hub.drop({ userId: user.id, allowReconnect: false, error: 'Platform access revoked.' });
      }
    }
    const presence = optionalString(body, 'simulatedPresence');
    if (presence !== undefined) user.simulatedPresence = presence as never;
    const isAdmin = optionalBoolean(body, 'isPlatformAdmin');
    if (isAdmin !== undefined) user.isPlatformAdmin = isAdmin;
    svc.persist();
    return sessionUserView(svc, user);
  },
  'POST sessions': (svc, body) => session(svc, svc.state.users[userRef(svc, body)]),
  'POST handoff': (svc, body) => ({ code: createHandoffCode(svc, userRef(svc, body)) }),
  'POST servers': (svc, body) => {
    const ownerId = userRef(svc, body, 'ownerId');
    const memberIds = stringList(body, 'memberIds', 'request.invalid', false);
    const server = seedServer(svc, {
      name: optionalString(body, 'name') ?? 'Test server',
      ownerId,
      memberIds,
    });
    svc.persist();
    return {
      server: serverView(svc, server, ownerId),
      channels: Object.values(svc.state.channels).filter((c) => c.serverId === server.id),
      categories: Object.values(svc.state.categories).filter((c) => c.serverId === server.id),
      roles: Object.values(svc.state.roles).filter((r) => r.serverId === server.id),
    };
  },
  'GET servers': (svc) => Object.values(svc.state.servers),
  'GET world': (svc) => ({
    users: Object.values(svc.state.users).map((u) => ({ id: u.id, username: u.username, displayName: u.displayName })),
    servers: Object.values(svc.state.servers).map((s) => ({
      ...s,
      channels: Object.values(svc.state.channels).filter((c) => c.serverId === s.id),
      roles: Object.values(svc.state.roles).filter((r) => r.serverId === s.id),
    })),
    conversations: Object.values(svc.state.conversations),
  }),
  'POST faults': (svc, body) => {
    const rule = {
      id: svc.nextRuleId(),
      ...ruleInput(body),
      remaining: optionalNumber(body, 'count') ?? 1,
      status: optionalNumber(body, 'status') ?? 500,
      body: body.body,
    };
    svc.faults.push(rule);
    return rule;
  },
  'GET faults': (svc) => svc.faults,
  'DELETE faults': (svc) => {
    svc.faults = [];
  },
  'POST delays': (svc, body) => {
    const rule = {
      id: svc.nextRuleId(),
      ...ruleInput(body),
      ms: optionalNumber(body, 'ms') ?? 1000,
      remaining: optionalNumber(body, 'count') ?? null,
    };
    svc.delays.push(rule);
    return rule;
  },
  'GET delays': (svc) => svc.delays,
  'DELETE delays': (svc) => {
    svc.delays = [];
  },
  'GET requests': (svc, _b, url) => {
    const path = url.searchParams.get('path');
    const method = url.searchParams.get('method');
    return svc.requestLog.filter((r) => (!path || r.path.startsWith(path)) && (!method || r.method === method.toUpperCase()));
  },
  'DELETE requests': (svc) => {
    svc.requestLog = [];
  },
  'GET hub/invocations': (svc, _b, url) => {
    const target = url.searchParams.get('target');
    return svc.hubLog.filter((e) => !target || e.target === target);
  },
  'DELETE hub/invocations': (svc) => {
    svc.hubLog = [];
  },
  'GET hub/connections': (svc) => ({ count: svc.hub.connectionCount() }),
  'POST hub/drop': (svc, body) => ({
    dropped: svc.hub.drop({
      userId: body.userId || body.username ? userRef(svc, body) : undefined,
      allowReconnect: optionalBoolean(body, 'allowReconnect') ?? true,
      error: optionalString(body, 'error'),
    }),
  }),
  'POST hub/push': (svc, body) => {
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
  },
  'PUT tokens/lifetime': (svc, body) => {
    const seconds = optionalNumber(body, 'accessTokenSeconds');
    if (!seconds || seconds < 1) throw new ApiError(400, 'control.lifetime_invalid', '"accessTokenSeconds" must be at least 1.');
    svc.config.accessTokenSeconds = seconds;
    return { accessTokenSeconds: seconds };
  },
  'POST tokens/expire': (svc, body) => {
    svc.tokenGeneration += 1;
    if (optionalBoolean(body, 'refreshTokens')) svc.state.refreshTokens = {};
    return { generation: svc.tokenGeneration };
  },
  ...controlExtensions.routes,
};

export async function handleControl(svc: Service, req: IncomingMessage, res: ServerResponse, url: URL): Promise<void> {
  const parts = url.pathname.slice('/__control/'.length).split('/').filter(Boolean);
  const method = req.method ?? 'GET';
  try {
    const body = objectBody(await readJsonBody(req));
    const handler = routes[`${method} ${parts.join('/')}`] ?? routes[`${method} ${parts[0]}`];
    if (!handler) throw new ApiError(404, 'not_found', 'Unknown control operation.');
    const result = await handler(svc, body, url, parts);
    sendJson(res, 200, result ?? { ok: true });
  } catch (err) {
    if (err instanceof ApiError) return sendJson(res, err.status, err.body());
    console.error('[devservice] control failed', err);
    sendJson(res, 500, { code: 'server.error', message: String(err) });
  }
}

export { userGroup };
