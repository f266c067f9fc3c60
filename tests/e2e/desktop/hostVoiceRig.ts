// What the host room engine's scenarios and benchmarks share beyond the other voice scenarios' set-up
// (support/voice.ts, whose speech and Lounge grants bench/host-voice.mts reads here too).
import { signIn } from '../scenarios/loginScenarios';
import { ws } from '../scenarios/workspaceScenarios';
import type { DesktopAppDriver } from './appDriver';

export { lounge, speechWav, type Lounge } from '../support/voice';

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
