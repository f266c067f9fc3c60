import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestService, type TestService } from './helpers.ts';

let svc: TestService;
beforeAll(async () => {
  svc = await startTestService('demo');
});
afterAll(() => svc.close());

const REQUIRED_DOCS = [
  { slug: 'terms-of-service', version: '2026-03-01' },
  { slug: 'privacy-policy', version: '2026-03-01' },
];

function payloadOf(jwt: string) {
  return JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString('utf8'));
}

describe('accounts and tokens', () => {
  it('answers health and CORS for the app origins only', async () => {
    const ok = await svc.client().get('/health', { headers: { Origin: 'vesmaro-app://localhost' } });
    expect(ok.status).toBe(200);
    expect(ok.data).toEqual({ ok: true });
    expect(ok.headers['access-control-allow-origin']).toBe('vesmaro-app://localhost');
    const pre = await svc.client().options('/auth/login', {
      headers: {
        Origin: 'http://127.0.0.1:5173',
        'Access-Control-Request-Method': 'POST',
        'Access-Control-Request-Headers': 'authorization,content-type',
      },
    });
    expect(pre.status).toBe(204);
    expect(pre.headers['access-control-allow-headers']).toMatch(/authorization/i);
    const foreign = await svc.client().get('/health', { headers: { Origin: 'https://evil.example' } });
    expect(foreign.headers['access-control-allow-origin']).toBeUndefined();
  });

  it('signs in the demo user by name or e-mail with a JWT carrying exp', async () => {
    for (const identifier of ['demo', 'DEMO@vesmaro.test']) {
      const s = await svc.signIn(identifier);
      expect(s.user).toMatchObject({ username: 'demo', displayName: 'Demo Pilot', status: 'online' });
      const claims = payloadOf(s.accessToken);
      expect(claims.sub).toBe(s.user.id);
      expect(claims.exp).toBeGreaterThan(Date.now() / 1000);
    }
  });

  const refusals: [string, string, unknown, number, string][] = [
    ['wrong password', '/auth/login', { identifier: 'demo', password: 'nope-nope' }, 400, 'auth.invalid_credentials'],
    ['unknown user', '/auth/login', { identifier: 'ghost', password: 'vesmaro-demo' }, 400, 'auth.invalid_credentials'],
    ['no identifier', '/auth/login', { password: 'x' }, 400, 'auth.credential_required'],
    [
      'bad username',
      '/auth/register',
      { username: 'Bad Name', email: 'a@b.test', password: 'longenough', acceptedLegalDocuments: REQUIRED_DOCS },
      400,
      'auth.username_invalid',
    ],
    [
      'bad e-mail',
      '/auth/register',
      { username: 'okname', email: 'nope', password: 'longenough', acceptedLegalDocuments: REQUIRED_DOCS },
      400,
      'auth.email_invalid',
    ],
    [
      'taken username',
      '/auth/register',
      { username: 'demo', email: 'x@y.test', password: 'longenough', acceptedLegalDocuments: REQUIRED_DOCS },
      409,
      'auth.username_taken',
    ],
    [
      'taken e-mail',
      '/auth/register',
      { username: 'fresh1', email: 'demo@vesmaro.test', password: 'longenough', acceptedLegalDocuments: REQUIRED_DOCS },
      409,
      'auth.email_taken',
    ],
    [
      'agreements missing',
      '/auth/register',
      { username: 'fresh2', email: 'f2@y.test', password: 'longenough', acceptedLegalDocuments: [REQUIRED_DOCS[0]] },
      400,
      'auth.legal_documents_required',
    ],
    ['bad refresh token', '/auth/refresh', { token: 'nope' }, 401, 'auth.refresh_token_invalid'],
    ['no hand-off code', '/auth/handoff/exchange', { code: ' ' }, 400, 'auth.handoff_code_required'],
    ['bad hand-off code', '/auth/handoff/exchange', { code: 'nope' }, 400, 'auth.handoff_code_invalid'],
  ];
  it.each(refusals)('refuses %s', async (_name, path, body, status, code) => {
    const res = await svc.client().post(path, body);
    expect(res.status).toBe(status);
    expect(res.data.code).toBe(code);
  });

  it('registers with the required agreements from the legal catalogue', async () => {
    const catalog = await svc.client().get('/legal/catalog');
    const accepted = catalog.data.documents
      .filter((d: { requiredForRegistration: boolean }) => d.requiredForRegistration)
      .map((d: { slug: string; version: string }) => ({ slug: d.slug, version: d.version }));
    const res = await svc.client().post('/auth/register', {
      username: 'new.user',
      displayName: ' New ',
      email: 'new@user.test',
      password: 'longenough',
      acceptedLegalDocuments: accepted,
    });
    expect(res.status).toBe(200);
    expect(res.data.user).toMatchObject({ username: 'new.user', displayName: 'New', email: 'new@user.test' });
    expect((await svc.client(res.data.accessToken).get('/users/me')).data.username).toBe('new.user');
  });

  it('rotates refresh tokens: the old one is spent', async () => {
    const s = await svc.signIn('demo');
    const first = await svc.client().post('/auth/refresh', { token: s.refreshToken });
    expect(first.status).toBe(200);
    expect(first.data.refreshToken).not.toBe(s.refreshToken);
    expect((await svc.client().post('/auth/refresh', { token: s.refreshToken })).status).toBe(401);
  });

  it('revokes a sign-in: its refresh family and access tokens stop working, other sign-ins go on', async () => {
    const kept = await svc.signIn('demo');
    const s = await svc.signIn('demo');
    // Two rotations: the family holds the third refresh token, the spent ones are gone already.
    const second = (await svc.client().post('/auth/refresh', { token: s.refreshToken })).data;
    const third = (await svc.client().post('/auth/refresh', { token: second.refreshToken })).data;
    for (const access of [s.accessToken, second.accessToken, third.accessToken]) {
      expect((await svc.client(access).get('/users/me')).status).toBe(200);
    }
    // A sign-out that raced a refresh presents a token already spent: it still ends the whole family.
    expect((await svc.client().post('/auth/revoke', { token: s.refreshToken })).status).toBe(204);
    const refused = await svc.client().post('/auth/refresh', { token: third.refreshToken });
    expect([refused.status, refused.data.code]).toEqual([401, 'auth.refresh_token_invalid']);
    for (const access of [s.accessToken, second.accessToken, third.accessToken]) {
      expect((await svc.client(access).get('/users/me')).status).toBe(401);
    }
    // The other sign-in of the same person is untouched, and its refresh still rotates.
    expect((await svc.client(kept.accessToken).get('/users/me')).status).toBe(200);
    expect((await svc.client().post('/auth/refresh', { token: kept.refreshToken })).status).toBe(200);
    // A second revoke, an unknown token and a missing one are all answered alike.
    for (const body of [{ token: third.refreshToken }, { token: 'nope' }, {}]) {
      expect((await svc.client().post('/auth/revoke', body)).status).toBe(204);
    }
  });

  it('exchanges a hand-off code once', async () => {
    const { data } = await svc.control.post('/handoff', { username: 'ayla' });
    const first = await svc.client().post('/auth/handoff/exchange', { code: data.code });
    expect(first.status).toBe(200);
    expect(first.data.user.username).toBe('ayla');
    expect((await svc.client().post('/auth/handoff/exchange', { code: data.code })).data.code).toBe('auth.handoff_code_invalid');
  });

  it('refuses missing, forged and expired access tokens with 401', async () => {
    const s = await svc.signIn('demo');
    expect((await svc.client().get('/users/me')).status).toBe(401);
    const [h, p] = s.accessToken.split('.');
    expect((await svc.client(`${h}.${p}.forged`).get('/users/me')).status).toBe(401);
    expect((await svc.client(s.accessToken).get('/users/me')).status).toBe(200);
    await svc.control.post('/tokens/expire', {});
    expect((await svc.client(s.accessToken).get('/users/me')).status).toBe(401);
  });

  it('issues tokens with the configured lifetime', async () => {
    await svc.control.put('/tokens/lifetime', { accessTokenSeconds: 5 });
    const s = await svc.signIn('demo');
    const claims = payloadOf(s.accessToken);
    expect(claims.exp - claims.iat).toBe(5);
    await svc.control.put('/tokens/lifetime', { accessTokenSeconds: 900 });
  });

  it('ends a platform-banned account with a platform-wide 403', async () => {
    const { data } = await svc.control.post('/users', { username: 'banned1', password: 'longenough' });
    await svc.control.patch(`/users/${data.user.id}`, { platformBanned: true });
    const res = await svc.client(data.accessToken).get('/users/me');
    expect(res.status).toBe(403);
    expect(res.data.message).toContain('platform-wide');
    expect((await svc.client().post('/auth/login', { identifier: 'banned1', password: 'longenough' })).status).toBe(403);
  });
});

describe('control interface', () => {
  it('fails the next N requests of a path and logs requests', async () => {
    await svc.control.delete('/requests');
    await svc.control.post('/faults', { path: '/api/health', count: 2, status: 503, body: { code: 'x.down' } });
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await svc.client().get('/health')).status);
    expect(statuses).toEqual([503, 503, 200]);
    const log = await svc.control.get('/requests', { params: { path: '/api/health' } });
    expect(log.data.map((e: { status: number }) => e.status)).toEqual([503, 503, 200]);
  });

  it('masks secrets in the request log', async () => {
    await svc.control.delete('/requests');
    await svc.client().post('/auth/login', { identifier: 'demo', password: 'vesmaro-demo' });
    const log = await svc.control.get('/requests', { params: { path: '/api/auth/login' } });
    expect(log.data[0].body).toEqual({ identifier: 'demo', password: '***' });
  });

  it('delays answers on a path', async () => {
    await svc.control.post('/delays', { path: '/api/health', ms: 300, count: 1 });
    const t0 = Date.now();
    await svc.client().get('/health');
    expect(Date.now() - t0).toBeGreaterThanOrEqual(280);
  });

  it('resets to a named scenario', async () => {
    await svc.control.post('/users', { username: 'temp.user' });
    expect((await svc.control.post('/reset', { scenario: 'empty' })).status).toBe(200);
    expect((await svc.control.get('/users')).data).toEqual([]);
    await svc.control.post('/reset', { scenario: 'demo' });
    expect((await svc.control.get('/users')).data.map((u: { username: string }) => u.username)).toContain('demo');
    expect((await svc.control.post('/reset', { scenario: 'nope' })).status).toBe(400);
  });
});

describe('robustness', () => {
  it.each([
    [
      'invalid JSON',
      () => svc.client().post('/auth/login', '{bad', { headers: { 'Content-Type': 'application/json' }, transformRequest: (d) => d }),
      400,
    ],
    ['wrong types', () => svc.client().post('/auth/login', { identifier: 5, password: [] }), 400],
    ['oversized body', () => svc.client().post('/auth/login', { identifier: 'x'.repeat(2 * 1024 * 1024), password: 'x' }), 413],
    ['unknown route', () => svc.client().get('/no/such/thing'), 404],
  ])('answers %s with an error body', async (_name, call, status) => {
    const res = await call();
    expect(res.status).toBe(status);
    expect(typeof res.data.code).toBe('string');
    expect((await svc.client().get('/health')).status).toBe(200);
  });
});
