import { expect } from 'vitest';
import type { AppDriver } from './driver';
import { sel as loginSel, signIn, text } from './loginScenarios';

// Desktop hand-off codes, made through the local service's control interface, taken by the root view: from
// the start address in a browser, from a "vesmaro://auth?code=…" link in the desktop app.

export const sel = {
  ...loginSel,
  handle: '.profile-card-handle',
  switchDialog: '.account-switch-dialog',
  switchConfirm: 'button.account-switch-confirm',
  switchDecline: 'button.account-switch-decline',
} as const;

/** A fresh hand-off code for a demo user. */
export async function handoffCode(serviceOrigin: string, username: string): Promise<string> {
  const res = await fetch(`${serviceOrigin}/__control/handoff`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username }),
  });
  if (!res.ok) throw new Error(`no hand-off code for ${username}: ${res.status}`);
  const { code } = (await res.json()) as { code: string };
  return code;
}

export interface StoredSession {
  accessToken: string | null;
  username: string | null;
}

export function storedSession(app: AppDriver): Promise<StoredSession> {
  return app.evaluate<StoredSession>(
    `const user = localStorage.getItem('user');
     return { accessToken: localStorage.getItem('accessToken'), username: user ? JSON.parse(user).username : null };`,
  );
}

/** Signs in through the login form and waits for the workspace of that user. */
export async function signInAs(app: AppDriver, username: string): Promise<void> {
  await signIn(app, username);
  await app.waitFor(sel.handle, { text: `@${username}` });
}

/** The account switch dialog, checked to name both accounts by display name and @username. */
export async function expectSwitchDialog(app: AppDriver, current: [string, string], next: [string, string]): Promise<void> {
  await app.waitFor(sel.switchDialog);
  const shown = await app.text(sel.switchDialog);
  for (const part of [text('en', 'app.accountSwitch.title'), current[0], `@${current[1]}`, next[0], `@${next[1]}`]) {
    expect(shown).toContain(part);
  }
}

/** Declining keeps the account and its tokens; the dialog goes away. */
export async function declineSwitch(app: AppDriver, before: StoredSession): Promise<void> {
  await app.click(sel.switchDecline);
  await app.waitFor(sel.switchDialog, { gone: true });
  expect(await storedSession(app)).toEqual(before);
  expect(await app.text(sel.handle)).toBe(`@${before.username}`);
}

/** Switching signs the current account out and stores the other one. */
export async function acceptSwitch(app: AppDriver, username: string): Promise<void> {
  await app.click(sel.switchConfirm);
  await app.waitFor(sel.switchDialog, { gone: true });
  await app.waitFor(sel.handle, { text: `@${username}` });
  expect((await storedSession(app)).username).toBe(username);
}
