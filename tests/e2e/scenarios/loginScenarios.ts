import { expect } from 'vitest';
import en from '../../../web/core/i18n/locales/en/index';
import tr from '../../../web/core/i18n/locales/tr/index';
import type { AppDriver, AppLocale } from './driver';

// Written once, run by both harnesses: each harness launches the app for a scenario
// (in the scenario's language, against its own local service) and hands over the driver.

export const DEMO = { identifier: 'demo', password: 'vesmaro-demo' };

export const sel = {
  loginStage: 'main.login-stage',
  appStage: 'main.app-stage',
  workspace: '.workspace-page',
  identifier: 'input[name="identifier"]',
  username: 'input[name="username"]',
  displayName: 'input[name="displayName"]',
  email: 'input[name="email"]',
  password: 'input[name="password"]',
  submit: 'button.login-submit',
  formError: '.form-error',
  modeSwitch: '.login-switch button',
  legalItem: '.legal-item',
  legalCheckbox: '.legal-item input[type="checkbox"]',
  signOut: 'button.rail-sign-out',
  cardTitle: '.login-title',
} as const;

const dictionaries = { en, tr } as const;

/** The dictionary text of a key without parameters. */
export function text(locale: AppLocale, key: string): string {
  const value = (dictionaries[locale] as Record<string, unknown>)[key];
  if (typeof value !== 'string') throw new Error(`no plain text for ${key}`);
  return value;
}

export async function signIn(app: AppDriver, identifier = DEMO.identifier, password = DEMO.password): Promise<void> {
  await app.waitFor(sel.identifier);
  await app.fill(sel.identifier, identifier);
  await app.fill(sel.password, password);
  await app.click(sel.submit);
}

async function storedSession(app: AppDriver) {
  return app.evaluate<{ access: boolean; refresh: boolean; user: string | null }>(
    `return { access: !!localStorage.getItem('accessToken'), refresh: !!localStorage.getItem('refreshToken'), user: localStorage.getItem('user') };`,
  );
}

export interface Scenario {
  name: string;
  locale?: AppLocale;
  run(app: AppDriver): Promise<void>;
}

export const loginScenarios: Scenario[] = [
  {
    name: 'signs in with the demo account',
    async run(app) {
      await app.waitFor(sel.loginStage);
      await signIn(app);
      await app.waitFor(sel.appStage);
      await app.waitFor(sel.workspace);
      const stored = await storedSession(app);
      expect(stored.access).toBe(true);
      // The desktop app keeps the refresh token in the system keyring, never in the page's storage.
      expect(stored.refresh).toBe(app.kind === 'browser');
      expect(JSON.parse(stored.user ?? '{}').username).toBe('demo');
    },
  },
  {
    name: 'a wrong password keeps the login screen with the mapped message',
    async run(app) {
      await signIn(app, DEMO.identifier, 'not-the-password');
      await app.waitFor(sel.formError, { text: 'The username or password is incorrect.' });
      await app.waitFor(sel.submit, { text: text('en', 'login.submit.login') });
      expect((await storedSession(app)).access).toBe(false);
      await app.waitFor(sel.loginStage);
    },
  },
  {
    name: 'registers a new account once every agreement is ticked',
    async run(app) {
      await app.waitFor(sel.modeSwitch);
      await app.click(sel.modeSwitch);
      await app.waitFor(sel.cardTitle, { text: text('en', 'login.title.register') });
      await app.waitFor(sel.legalItem);
      const name = `E2e_${Date.now().toString(36)}`;
      await app.fill(sel.username, name);
      expect(await app.evaluate<string>(`return document.querySelector('${sel.username}').value;`)).toBe(name.toLowerCase());
      await app.fill(sel.displayName, 'End To End');
      await app.fill(sel.email, `${name.toLowerCase()}@mail.localhost`);
      await app.fill(sel.password, 'long-enough-secret');
      await app.click(sel.submit);
      await app.waitFor(sel.formError, { text: text('en', 'login.error.legalAcceptanceRequired') });
      const boxes = await app.evaluate<number>(`return document.querySelectorAll('${sel.legalCheckbox}').length;`);
      expect(boxes).toBeGreaterThan(0);
      for (let i = 0; i < boxes; i++) await app.click(`${sel.legalItem}:nth-child(${i + 1}) input[type="checkbox"]`);
      await app.click(sel.submit);
      await app.waitFor(sel.appStage);
      await app.waitFor(sel.workspace);
      const stored = await storedSession(app);
      expect(JSON.parse(stored.user ?? '{}').username).toBe(name.toLowerCase());
    },
  },
  {
    name: 'the session survives a restart of the app',
    async run(app) {
      await signIn(app);
      await app.waitFor(sel.workspace);
      await app.restart();
      await app.waitFor(sel.appStage);
      await app.waitFor(sel.workspace);
      expect(await app.evaluate<boolean>(`return !!document.querySelector('${sel.identifier}');`)).toBe(false);
    },
  },
  {
    name: 'shows Turkish when the system language is Turkish',
    locale: 'tr',
    async run(app) {
      await app.waitFor(sel.submit, { text: text('tr', 'login.submit.login') });
      await app.waitFor(sel.cardTitle, { text: text('tr', 'login.title.login') });
      expect(await app.evaluate<string>('return document.documentElement.lang;')).toBe('tr');
      await signIn(app, DEMO.identifier, 'not-the-password');
      await app.waitFor(sel.formError, { text: text('tr', 'errors.api.auth.invalid_credentials') });
    },
  },
  {
    name: 'sign-out returns to the login screen and forgets the session',
    async run(app) {
      await signIn(app);
      await app.waitFor(sel.workspace);
      await app.click(sel.signOut);
      await app.waitFor(sel.loginStage);
      await app.waitFor(sel.identifier);
      const stored = await storedSession(app);
      expect(stored).toEqual({ access: false, refresh: false, user: null });
    },
  },
];
