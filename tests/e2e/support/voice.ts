// What the voice scenarios share: speech for the fake microphones, the local service with its media stand-in
// (its log kept for a failing case), the demo world's ids, one Chromium with fake media and signed-in people in
// it, and joining a voice channel from the channel list. Used by the browser scenarios of the voice engine, the
// voice views and screen sharing, and by the desktop app's host voice scenario.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { startService } from '../../../devservice/src/index';
import { openSignedIn, type Person } from '../browser/people';
import { tapPlayback } from '../browser/voice/appVoice';
import { ensureWebBuild } from './buildWeb';
import { launchChromium, voicePersonSwitches } from './chromium';
import { testOutput, webDist } from './paths';
import { serveStatic, type StaticSite } from './staticServer';

export type VoiceService = Awaited<ReturnType<typeof startService>>;

/** espeak-ng speech at 48 kHz mono, normalised to -3 dBFS and played `repeat` more times, in test-output/`dir`. */
export function speechWav(dir: string, text: string, repeat = 0): string {
  const folder = join(testOutput, dir);
  mkdirSync(folder, { recursive: true });
  const raw = join(folder, 'speech-raw.wav');
  const wav = join(folder, 'speech.wav');
  execFileSync('espeak-ng', ['-w', raw, text]);
  execFileSync('sox', [
    raw,
    '-r',
    '48000',
    '-c',
    '1',
    '-b',
    '16',
    wav,
    'gain',
    '-n',
    '-3',
    ...(repeat > 0 ? ['repeat', String(repeat)] : []),
  ]);
  return wav;
}

/** A fresh local service with the demo data, its control interface and the media stand-in, whose lines go to `log`. */
export function startVoiceService(log: string[], port = 0): Promise<VoiceService> {
  return startService({ port, scenario: 'demo', control: true, mediaLog: (line) => log.push(line) });
}

/** For `afterEach`: prints the lines collected so far (and `more`) when the case failed. */
export const logOnFailure =
  (lines: () => readonly string[] | undefined, more?: () => string | undefined) =>
  (ctx: { task: { result?: { state?: string } } }): void => {
    if (ctx.task.result?.state !== 'fail') return;
    console.log((lines() ?? []).join('\n'));
    const extra = more?.();
    if (extra) console.log(extra);
  };

interface WorldRecord {
  users: { id: string; username: string }[];
  servers: { id: string; name: string; channels: { id: string; name: string }[] }[];
  conversations: { id: string; type: string; memberIds: string[] }[];
}

/** The demo world as the control interface describes it. */
export interface VoiceWorld {
  /** User ids by username. */
  ids: Record<string, string>;
  /** The id of a server and of one of its channels, by name. */
  server(name: string): { id: string; channel(name: string): string };
  /** The direct conversation of two users, by username. */
  directConversation(a: string, b: string): string;
}

export async function readWorld(origin: string): Promise<VoiceWorld> {
  const world = (await fetch(`${origin}/__control/world`).then((r) => r.json())) as WorldRecord;
  const ids = Object.fromEntries(world.users.map((user) => [user.username, user.id]));
  const must = <T>(found: T | undefined, what: string): T => {
    if (found === undefined) throw new Error(`the demo world has no ${what}`);
    return found;
  };
  return {
    ids,
    server(name) {
      const server = must(
        world.servers.find((s) => s.name === name),
        `server ${name}`,
      );
      return { id: server.id, channel: (channel) => must(server.channels.find((c) => c.name === channel)?.id, `channel ${channel}`) };
    },
    directConversation(a, b) {
      const members = [ids[a], ids[b]];
      return must(
        world.conversations.find((c) => c.type === 'direct' && members.every((id) => c.memberIds.includes(id)))?.id,
        `conversation of ${a} and ${b}`,
      );
    },
  };
}

export interface VoicePersonOptions {
  /** The interface language, set before the app starts. */
  locale?: 'en' | 'tr';
  /** Grants the page the microphone; only meaningful in a browser that asks per page (`askPerPage`). */
  microphone?: boolean;
  /** More scripts to run in the page before the app (beside the playback tap every person has). */
  initScripts?: (() => void)[];
}

/** The app served, the service, and one Chromium whose fake microphone plays a sound. */
export interface VoiceApp {
  service: VoiceService;
  site: StaticSite;
  browser: Browser;
  world: VoiceWorld;
  /** The media stand-in's lines and the pages' console lines (none naming a token). */
  log: string[];
  /** Opens the app for a demo user, signed in, with the voice engine exposed and a tap on what it plays. */
  open(username: string, options?: VoicePersonOptions): Promise<Person>;
  close(): Promise<void>;
}

/** Ayla and others may read the app in Turkish: the preference is put in place only on the first load. */
function turkishFirst(): void {
  if (!localStorage.getItem('vesmaro-settings')) {
    localStorage.setItem('vesmaro-settings', JSON.stringify({ state: { localePreference: 'tr' }, version: 0 }));
  }
}

/**
 * Starts the service and the app's site and one Chromium for voice people whose fake microphone plays `wav`;
 * with `askPerPage` the browser does not accept permission prompts by itself, so a page can refuse.
 */
export async function startVoiceApp(wav: string, { askPerPage = false } = {}): Promise<VoiceApp> {
  ensureWebBuild();
  const log: string[] = [];
  const [service, site, browser] = await Promise.all([
    startVoiceService(log),
    serveStatic(webDist),
    launchChromium(voicePersonSwitches(wav, { askPerPage })),
  ]);
  const world = await readWorld(service.origin);
  return {
    service,
    site,
    browser,
    world,
    log,
    async open(username, { locale = 'en', microphone = false, initScripts = [] } = {}) {
      const person = await openSignedIn(browser, site.origin, service.origin, username, {
        config: { exposeVoice: true },
        microphone,
        prepare: async (context) => {
          await context.addInitScript(tapPlayback);
          for (const script of initScripts) await context.addInitScript(script);
          if (locale === 'tr') await context.addInitScript(turkishFirst);
        },
      });
      person.page.on('console', (message) => {
        if (!/token/i.test(message.text())) log.push(`[${username}] ${message.text()}`);
      });
      return person;
    },
    async close() {
      await browser.close();
      await Promise.all([site.close(), service.close()]);
    },
  };
}

/** A row of the channel list, by the channel's exact name. */
export const channelRow = (page: Page, name: string) =>
  page.locator('.channel-row', { has: page.locator('.channel-name', { hasText: new RegExp(`^${name}$`) }) });

export const voiceRow = (page: Page, name: string) => channelRow(page, name).and(page.locator('.is-voice'));

/** Opens the server from the dock and clicks its voice channel in the list, which joins it. */
export async function joinVoiceChannel(page: Page, channel: string, server = 'Deep Circuit'): Promise<void> {
  await page.locator(`.dock-server[aria-label="${server}"]`).click({ timeout: 20_000 });
  await voiceRow(page, channel).click();
}

export const toast = (page: Page, text: string) => page.locator('.toast-message', { hasText: text }).first();

export interface Lounge {
  /** Deep Circuit's Lounge. */
  channelId: string;
  /** User ids of everyone signed in so far, by username. */
  ids: Record<string, string>;
  /** Signs in (noting the id) and returns the session. */
  login(username: string): Promise<{ accessToken: string }>;
  /** The service's voice grant for the Lounge. */
  grant(username: string): Promise<{ url: string; token: string }>;
}

/** Voice grants of the local service for Deep Circuit's Lounge, for people who join the room without the app. */
export async function lounge(origin: string): Promise<Lounge> {
  const channelId = (await readWorld(origin)).server('Deep Circuit').channel('Lounge');
  const ids: Record<string, string> = {};
  const login = async (username: string) => {
    const session = await fetch(`${origin}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ identifier: username, password: 'vesmaro-demo' }),
    }).then((r) => r.json());
    ids[username] = session.user.id;
    return session;
  };
  const grant = async (username: string) => {
    const session = await login(username);
    const res = await fetch(`${origin}/api/channels/${channelId}/voice/join`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${session.accessToken}` },
    });
    if (res.status !== 200) throw new Error(`voice grant for ${username}: ${res.status} ${await res.text()}`);
    return res.json();
  };
  return { channelId, ids, login, grant };
}
