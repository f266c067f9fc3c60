// The host room engine's benchmarks (bench/host-voice.mts, bench/host-screen-share.mts) read their speech and
// Lounge grants here; they live with the other voice scenarios' set-up in support/voice.ts. Below: what the
// host room engine's scenarios and benchmarks start alike.
import type { Browser, Page } from 'playwright-core';
import { signIn } from '../scenarios/loginScenarios';
import { ws } from '../scenarios/workspaceScenarios';
import { lounge, startVoiceService, type Lounge } from '../support/voice';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { buildVoiceRoomPage } from '../support/voiceRoomPage';
import type { DesktopAppDriver } from './appDriver';
import type { DesktopApp } from './launch';
import { startPulseAudio } from './pulseAudio';
import { withoutSecrets } from '../support/secrets';

export { lounge, speechWav, type Lounge } from '../support/voice';

/** The local service (its media log in `log`), the voice room page on a loopback server and a private PulseAudio. */
export async function startLoungeRig(log: string[], ports: { service?: number; site?: number } = {}) {
  const [service, dir, pulse] = await Promise.all([startVoiceService(log, ports.service), buildVoiceRoomPage(), startPulseAudio()]);
  const site = await serveStatic(dir, undefined, ports.site ?? 0);
  return { service, pulse, site, room: await lounge(service.origin) };
}

/** `username` in the Lounge on a new Chromium page of the voice room (livekit-client); its errors go to `log`. */
export async function personInLounge(browser: Browser, site: StaticSite, room: Lounge, username: string, log: string[]): Promise<Page> {
  const grant = await room.grant(username);
  const person = await (await browser.newContext()).newPage();
  person.on('console', (m) => m.type() === 'error' && log.push(`[${username} console] ${withoutSecrets(m.text())}`));
  await person.goto(site.origin + '/');
  await person.evaluate(([url, token]) => (window as any).voiceTest.join(url, token), [grant.url, grant.token]);
  return person;
}

/** From now on the app's page keeps every "vesmaro://voice" event in `window.__voiceEvents`. */
export function recordVoiceEvents(app: DesktopApp): Promise<unknown> {
  return app.execute(
    `window.__voiceEvents = [];
     window.__VESMARO_BRIDGE__.listen('vesmaro://voice', (e) => window.__voiceEvents.push(e.payload));`,
  );
}

/** Signs the desktop app in as demo and joins Deep Circuit's Lounge from the channel list. */
export async function joinLoungeFromTheApp(driver: DesktopAppDriver): Promise<void> {
  await driver.app.session.setScriptTimeout(30_000);
  await signIn(driver);
  await driver.waitFor(ws.activeChannel, { timeoutMs: 30_000 });
  await driver.click(`.dock-server[aria-label="Deep Circuit"]`);
  // Lounge is the server's first voice channel.
  await driver.waitFor('.channel-row.is-voice .channel-name', { text: 'Lounge' });
  await driver.click('.channel-row.is-voice');
  await driver.waitFor('.profile-voice-leave-button', { timeoutMs: 20_000 });
}
