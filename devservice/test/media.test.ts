import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ConnectionQuality, TrackSource } from '@livekit/protocol';
import WebSocket from 'ws';
import { createPeer } from '../src/media/peer.ts';
import { keepBundledSections } from '../src/media/sdp.ts';
import { mintRoomToken } from '../src/media/tokens.ts';
import { MediaProbe } from './support/mediaProbe.ts';
import { startTestService, world, type TestService } from './helpers.ts';

let svc: TestService;
const lines: string[] = [];
const ids: Record<string, string> = {};
const tokens: Record<string, string> = {};
let lounge = '';
const probes: MediaProbe[] = [];

const until = async (what: string, check: () => boolean, ms = 15_000) => {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
};

async function grant(username: string, channelId = lounge): Promise<{ token: string; url: string }> {
  const res = await svc.client(tokens[username]).post(`/channels/${channelId}/voice/join`);
  expect(res.status).toBe(200);
  return res.data;
}

async function joinAs(username: string): Promise<MediaProbe> {
  const g = await grant(username);
  const probe = await MediaProbe.connect(g.url, g.token);
  probes.push(probe);
  return probe;
}

const room = () => `channel:${lounge}`;
const media = () => svc.media!;

beforeAll(async () => {
  svc = await startTestService('demo', { mediaLog: (l) => lines.push(l) });
  const w = await world(svc);
  for (const u of w.users) ids[u.username] = u.id;
  lounge = w.servers.find((s) => s.name === 'Studio Nine')!.channels.find((c) => c.name === 'Lounge')!.id;
  for (const name of ['demo', 'mert', 'selin']) {
    const res = await svc.client().post('/auth/login', { identifier: name, password: 'vesmaro-demo' });
    tokens[name] = res.data.accessToken;
  }
});

afterAll(async () => {
  expect(probes.flatMap((p) => p.errors)).toEqual([]);
  await Promise.all(probes.map((p) => p.close()));
  await svc?.close();
});

/** Status of a WebSocket upgrade to the signal path. */
function upgradeStatus(url: string): Promise<number> {
  return new Promise((resolve) => {
    const ws = new WebSocket(url);
    ws.once('unexpected-response', (_req, res) => resolve(res.statusCode ?? 0));
    ws.once('open', () => {
      ws.close();
      resolve(101);
    });
    ws.once('error', () => resolve(-1));
  });
}

describe('room tokens', () => {
  it('voice grants point at the stand-in and carry a token it accepts', async () => {
    const g = await grant('demo');
    expect(g.url).toBe(media().url);
    expect(g.url).toMatch(/^ws:\/\/127\.0\.0\.1:\d+$/);
    const claims = JSON.parse(Buffer.from(g.token.split('.')[1], 'base64url').toString());
    expect(claims).toMatchObject({ iss: 'devkey', sub: ids.demo, name: 'Demo Pilot', video: { room: room(), roomJoin: true } });
    expect(await upgradeStatus(`${g.url}/rtc?access_token=${g.token}`)).toBe(101);
    await svc.client(tokens.demo).post(`/channels/${lounge}/voice/leave`);
  });

  it('refuses a forged, expired or missing token on the signal path and tells why on the validate path', async () => {
    const url = media().url;
    const http = url.replace('ws:', 'http:');
    const secret = svc.service.config.livekitApiSecret;
    const forged = await mintRoomToken('devkey', 'another-secret-of-enough-length', {
      identity: 'x',
      name: 'x',
      room: room(),
      canPublish: true,
      ttl: 60,
    });
    const expired = await mintRoomToken('devkey', secret, { identity: 'x', name: 'x', room: room(), canPublish: true, ttl: 1 });
    await new Promise((r) => setTimeout(r, 1100));
    for (const token of [forged, expired, 'not-a-token', '']) {
      expect(await upgradeStatus(`${url}/rtc?access_token=${token}`)).toBe(401);
      const res = await fetch(`${http}/rtc/validate?access_token=${token}`);
      expect(res.status).toBe(401);
      expect(await res.text()).toMatch(/token/);
      expect(res.headers.get('access-control-allow-origin')).toBe('*');
    }
    expect(lines.some((l) => l.startsWith('refused a signal connection: invalid token'))).toBe(true);
  });

  it('sends the client from the single connection path to /rtc', async () => {
    const g = await grant('demo');
    const http = g.url.replace('ws:', 'http:');
    expect(await upgradeStatus(`${g.url}/rtc/v1?access_token=${g.token}`)).toBe(404);
    const res = await fetch(`${http}/rtc/v1/validate?access_token=${g.token}`);
    expect(res.status).toBe(404);
    // livekit-client retries on /rtc for any 404 except this one.
    expect(await res.text()).not.toContain('requested room does not exist');
    expect((await fetch(`${http}/rtc/validate?access_token=${g.token}`)).status).toBe(200);
    await svc.client(tokens.demo).post(`/channels/${lounge}/voice/leave`);
  });
});

describe("the stand-in's peer connections", () => {
  it("name no ICE server, so gathering looks up nothing (werift's default is a public STUN server)", async () => {
    const pc = createPeer();
    try {
      expect(pc.getConfiguration().iceServers).toEqual([]);
    } finally {
      await pc.close();
    }
  });
});

describe('a room of probes', { timeout: 45_000 }, () => {
  let demo: MediaProbe;
  let mert: MediaProbe;
  let demoMic = '';

  it('answers the join with the others already there and announces newcomers', async () => {
    demo = await joinAs('demo');
    expect(demo.join.room?.name).toBe(room());
    expect(demo.join.participant?.identity).toBe(ids.demo);
    expect(demo.join.otherParticipants).toEqual([]);
    expect(demo.join.serverInfo?.version).toBeTruthy();
    // Loopback host candidates only: no STUN or TURN server for the client to look up.
    expect(demo.join.iceServers).toEqual([]);
    mert = await joinAs('mert');
    expect(mert.join.otherParticipants.map((p) => p.identity)).toEqual([ids.demo]);
    await until('demo hears of mert', () => demo.others.has(ids.mert));
    expect(media().members(room()).sort()).toEqual([ids.demo, ids.mert].sort());
  });

  it('forwards a published microphone to the other participant and reports its speaker', async () => {
    demoMic = (await demo.publishMicrophone(20)).sid;
    await until('mert sees the track', () => mert.others.get(ids.demo)?.tracks.some((t) => t.sid === demoMic) ?? false);
    await until('mert receives packets', () => (mert.received.get(demoMic) ?? 0) > 25);
    await until('demo is an active speaker', () => mert.speaking.has(demo.sid));
    expect(demo.received.size).toBe(0);
  });

  it('reports connection quality from the loss on the way in', async () => {
    await until('demo excellent for mert', () => mert.quality.get(demo.sid) === ConnectionQuality.EXCELLENT, 6000);
    const lossy = await mert.publishMicrophone(60, 4);
    await until('mert poor for demo', () => demo.quality.get(mert.sid) === ConnectionQuality.POOR, 8000);
    expect(mert.quality.get(mert.sid)).toBe(ConnectionQuality.POOR);
    expect(lossy.sid).toMatch(/^TR_/);
  });

  it('carries mute to the others and stops the speaker; unmute comes back', async () => {
    demo.mute(demoMic, true);
    await until('mert sees demo muted', () => mert.others.get(ids.demo)?.tracks.find((t) => t.sid === demoMic)?.muted === true);
    await until('demo stops speaking', () => !mert.speaking.has(demo.sid));
    demo.mute(demoMic, false);
    await until('mert sees demo unmuted', () => mert.others.get(ids.demo)?.tracks.find((t) => t.sid === demoMic)?.muted === false);
  });

  it('lets in only people the service has in the room, whatever their token says', async () => {
    const token = await mintRoomToken('devkey', svc.service.config.livekitApiSecret, {
      identity: ids.selin,
      name: 'Selin',
      room: room(),
      canPublish: true,
      ttl: 60,
    });
    expect(await upgradeStatus(`${media().url}/rtc?access_token=${token}`)).toBe(403);
    const res = await fetch(`${media().url.replace('ws:', 'http:')}/rtc/validate?access_token=${token}`);
    expect([res.status, await res.text()]).toEqual([403, 'not in this voice room']);
  });

  it('refuses a source the token does not grant', async () => {
    expect((await svc.control.post('/voice', { userId: ids.selin, channelId: lounge })).status).toBe(200);
    const token = await mintRoomToken('devkey', svc.service.config.livekitApiSecret, {
      identity: ids.selin,
      name: 'Selin',
      room: room(),
      canPublish: true,
      canPublishSources: ['screen_share'],
      ttl: 60,
    });
    const selin = await MediaProbe.connect(media().url, token);
    probes.push(selin);
    void selin.addTrack(TrackSource.MICROPHONE, 'refused-mic');
    await until('the refusal', () => selin.refusals.length > 0);
    expect(selin.refusals[0].message).toContain('microphone');
    await selin.leave();
  });

  it('logs what it does not support instead of staying silent', async () => {
    mert.send({ case: 'simulate', value: {} as never });
    await until('a log line', () => lines.some((l) => l.includes('unsupported signal request "simulate"')));
  });

  it('a leave reaches the others and ends the voice session in the service', async () => {
    expect(svc.service.voice.get(ids.mert)?.roomId).toBe(lounge);
    await mert.leave();
    await until('demo sees mert go', () => !demo.others.has(ids.mert));
    await until('the service drops mert after the departure grace', () => !svc.service.voice.has(ids.mert), 8000);
    expect(media().members(room())).toEqual([ids.demo]);
  });

  it("a rejoin within the departure grace (a client's full reconnect) keeps the voice session", async () => {
    const g = await grant('mert');
    const first = await MediaProbe.connect(g.url, g.token);
    await first.leave();
    const second = await MediaProbe.connect(g.url, g.token);
    probes.push(second);
    await new Promise((r) => setTimeout(r, 3500));
    expect(svc.service.voice.get(ids.mert)?.roomId).toBe(lounge);
    await second.leave();
    await until('the service drops mert after the departure grace', () => !svc.service.voice.has(ids.mert), 8000);
  });

  it('a dropped signal connection counts as leaving', async () => {
    const again = await joinAs('mert');
    await until('demo sees mert back', () => demo.others.has(ids.mert));
    await again.close();
    await until('the service drops mert after the departure grace', () => !svc.service.voice.has(ids.mert), 8000);
    await until('demo sees mert go', () => !demo.others.has(ids.mert));
  });

  it('leaving voice in the service takes the participant out of the media room', async () => {
    const res = await svc.control.post('/voice', { userId: ids.demo });
    expect(res.status).toBe(200);
    await until('demo is told to leave', () => demo.leaves.length > 0);
    await demo.closed;
    expect(media().members(room())).toEqual([]);
  });
});

describe('subscriber offers', () => {
  const offer = (firstPort: number, group = 'a=group:BUNDLE 0 1') =>
    [
      'v=0',
      group,
      `m=audio ${firstPort} UDP/TLS/RTP/SAVPF 111`,
      'a=inactive',
      'a=mid:0',
      'm=audio 9 UDP/TLS/RTP/SAVPF 111',
      'a=sendonly',
      'a=mid:1',
      '',
    ].join('\r\n');
  it.each([
    ['an unsubscribed first section stays in the bundle, accepted and inactive', offer(0), offer(9)],
    ['a section outside the bundle stays rejected', offer(0, 'a=group:BUNDLE 1'), offer(0, 'a=group:BUNDLE 1')],
    ['an accepted section is left alone', offer(9), offer(9)],
  ])('%s', (_name, given, expected) => {
    expect(keepBundledSections(given)).toBe(expected);
  });
});
