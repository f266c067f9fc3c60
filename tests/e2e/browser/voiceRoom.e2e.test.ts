// Two Chromium pages join one voice room of the local service through the media stand-in, with the
// unmodified livekit-client: audio flows both ways, mute, screen share and leaving reach the other side.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startService } from '../../../devservice/src/index';
import { poll } from '../scenarios/driver';
import { testOutput } from '../support/paths';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { buildVoiceRoomPage } from '../support/voiceRoomPage';
import { launchChromium, voicePersonSwitches } from '../support/chromium';
import type { InboundReading as Inbound, RemoteReading as Remote } from './voice/roomPage';
import { withoutSecrets } from '../support/secrets';

interface Grant {
  token: string;
  url: string;
}

let service: Awaited<ReturnType<typeof startService>>;
let site: StaticSite;
let browser: Browser;
let loungeId = '';
const ids: Record<string, string> = {};
const pages: Record<string, Page> = {};
const mediaLog: string[] = [];

/** Speech made at test time, looped by Chromium's fake microphone. */
function makeSpeechWav(): string {
  const dir = join(testOutput, 'voice-room');
  mkdirSync(dir, { recursive: true });
  const raw = join(dir, 'speech-raw.wav');
  const wav = join(dir, 'speech.wav');
  execFileSync('espeak-ng', ['-w', raw, 'Testing the voice room. One, two, three. Can you hear me?']);
  execFileSync('sox', [raw, '-r', '48000', '-c', '1', '-b', '16', wav, 'gain', '-n', '-3']);
  return wav;
}

async function grantFor(username: string): Promise<Grant> {
  const login = await fetch(`${service.origin}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ identifier: username, password: 'vesmaro-demo' }),
  }).then((r) => r.json());
  ids[username] = login.user.id;
  const res = await fetch(`${service.origin}/api/channels/${loungeId}/voice/join`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${login.accessToken}` },
  });
  expect(res.status).toBe(200);
  return res.json();
}

async function openRoom(username: string): Promise<Page> {
  const grant = await grantFor(username);
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') mediaLog.push(`[${username} console] ${withoutSecrets(m.text())}`);
  });
  await page.goto(site.origin + '/');
  await page.evaluate(([url, token]) => (window as any).voiceTest.join(url, token), [grant.url, grant.token]);
  await page.evaluate(() => (window as any).voiceTest.publishMicrophone());
  pages[username] = page;
  return page;
}

const remote = (page: Page) => page.evaluate(() => (window as any).voiceTest.remote()) as Promise<Record<string, Remote>>;
const inbound = (page: Page, identity: string) =>
  page.evaluate((id) => (window as any).voiceTest.inbound(id), identity) as Promise<Inbound[]>;

beforeAll(async () => {
  const wav = makeSpeechWav();
  const [svc, dir] = await Promise.all([
    startService({ port: 0, scenario: 'demo', control: true, mediaLog: (line) => mediaLog.push(line) }),
    buildVoiceRoomPage(),
  ]);
  service = svc;
  site = await serveStatic(dir);
  browser = await launchChromium(voicePersonSwitches(wav));
  const world = await fetch(`${service.origin}/__control/world`).then((r) => r.json());
  const server = world.servers.find((s: { name: string }) => s.name === 'Studio Nine');
  loungeId = server.channels.find((c: { name: string }) => c.name === 'Lounge').id;
  await openRoom('demo');
  await openRoom('mert');
});

afterEach((ctx) => {
  // The stand-in's log and the pages' console errors explain a failure.
  if (ctx.task.result?.state === 'fail') console.log(mediaLog.join('\n'));
});

afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), service?.close()]);
});

describe('voice room through the media stand-in', () => {
  it("each side receives the other one's microphone with packets flowing and a non-zero level", async () => {
    for (const [listener, speaker] of [
      ['demo', 'mert'],
      ['mert', 'demo'],
    ]) {
      const first = await poll(
        `${listener} hears ${speaker}`,
        async () => {
          const audio = (await inbound(pages[listener], ids[speaker])).find((r) => r.source === 'microphone');
          return audio && audio.packetsReceived > 0 && audio.totalAudioEnergy > 0 ? audio : undefined;
        },
        20_000,
      );
      const later = await poll(`${listener} keeps hearing ${speaker}`, async () => {
        const audio = (await inbound(pages[listener], ids[speaker])).find((r) => r.source === 'microphone');
        return audio && audio.packetsReceived > first.packetsReceived + 20 && audio.audioLevel > 0 ? audio : undefined;
      });
      expect(later.totalAudioEnergy).toBeGreaterThan(first.totalAudioEnergy);
    }
  });

  it('the service and the media room agree on who is in the room', async () => {
    expect(service.media!.members(`channel:${loungeId}`).sort()).toEqual([ids.demo, ids.mert].sort());
    const inVoice = [...service.service.voice.entries()].filter(([, s]) => s.roomId === loungeId).map(([u]) => u);
    expect(inVoice.sort()).toEqual([ids.demo, ids.mert].sort());
  });

  it('a speaker becomes an active speaker for the other side', async () => {
    await poll('demo sees mert speaking', async () => ((await remote(pages.demo))[ids.mert]?.speaking ? true : undefined), 15_000);
  });

  it('muting is seen by the other side, unmuting too', async () => {
    await pages.mert.evaluate(() => (window as any).voiceTest.setMicrophoneMuted(true));
    await poll('demo sees mert muted', async () => {
      const mic = (await remote(pages.demo))[ids.mert]?.tracks.find((t) => t.source === 'microphone');
      return mic?.muted ? true : undefined;
    });
    await poll('mert stops speaking for demo', async () => ((await remote(pages.demo))[ids.mert]?.speaking ? undefined : true));
    await pages.mert.evaluate(() => (window as any).voiceTest.setMicrophoneMuted(false));
    await poll('demo sees mert unmuted', async () => {
      const mic = (await remote(pages.demo))[ids.mert]?.tracks.find((t) => t.source === 'microphone');
      return mic && !mic.muted ? true : undefined;
    });
  });

  const shareAndStop = async () => {
    await pages.demo.evaluate(() => (window as any).voiceTest.shareScreen());
    const video = await poll(
      "mert decodes demo's screen",
      async () => {
        const v = (await inbound(pages.mert, ids.demo)).find((r) => r.source === 'screen_share');
        return v && v.framesDecoded > 10 ? v : undefined;
      },
      20_000,
    );
    expect(video.frameWidth).toBeGreaterThan(0);
    await poll("mert hears demo's screen sound", async () => {
      const a = (await inbound(pages.mert, ids.demo)).find((r) => r.source === 'screen_share_audio');
      return a && a.packetsReceived > 20 && a.totalAudioEnergy > 0 ? true : undefined;
    });
    await pages.demo.evaluate(() => (window as any).voiceTest.stopScreenShare());
    await poll("the share leaves mert's view of demo", async () => {
      const tracks = (await remote(pages.mert))[ids.demo]?.tracks ?? [];
      return tracks.some((t) => t.source.startsWith('screen_share')) ? undefined : true;
    });
  };

  it('a screen share with its sound reaches the other side as decoded frames and audio, and its end too', shareAndStop);

  it('a second share after the first ended (a change of source) arrives the same way', shareAndStop);

  it('leaving is seen by the other side and ends the voice session in the service', async () => {
    await pages.mert.evaluate(() => (window as any).voiceTest.leave());
    await poll('demo sees mert leave', async () => ((await remote(pages.demo))[ids.mert] ? undefined : true));
    await poll('the service takes mert out of voice', async () => (service.service.voice.has(ids.mert) ? undefined : true));
    expect(service.media!.members(`channel:${loungeId}`)).toEqual([ids.demo]);
    expect(service.service.voice.get(ids.demo)?.roomId).toBe(loungeId);
  });
});
