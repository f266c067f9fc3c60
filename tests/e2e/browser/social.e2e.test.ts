// The social center in Chromium against the local service, two people at a time: a friend request accepted
// live, a first message to someone without a conversation yet, a group created, renamed and written to, a
// block that the blocked person runs into, invite cards in a direct conversation, and a conversation's place
// across a reconnect.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureWebBuild } from '../support/buildWeb';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { webDist } from '../support/paths';
import { startChromium, type BrowserSession } from './launchBrowserApp';
import { openSignedIn, readerScroll, type Person } from './people';
import { controlRealtime, type RealtimeLink } from './realtimeLink';

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;
let demo: Person;

const control = <T>(method: string, path: string, body?: unknown) => service.control<T>(method, path, body);

/** A REST call as a demo user, outside the app. */
async function rest<T>(username: string, method: string, path: string, body?: unknown): Promise<T> {
  const { accessToken } = await control<{ accessToken: string }>('POST', 'sessions', { username });
  const response = await fetch(`${service.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
  const text = await response.text();
  return (text ? JSON.parse(text) : null) as T;
}

async function userId(username: string): Promise<string> {
  return (await control<{ id: string; username: string }[]>('GET', 'users')).find((user) => user.username === username)!.id;
}

/** Opens another person for one scenario; closed at its end. */
const open = (username: string) => openSignedIn(chromium.browser, site.origin, service.origin, username);

async function goHome(page: Page): Promise<void> {
  await page.locator('.dock-home').click({ timeout: 20_000 });
  await page.locator('.social-panel').waitFor({ timeout: 20_000 });
}

const inboxRow = (page: Page, title: string) =>
  page.locator('.social-inbox-row', { has: page.locator('.social-inbox-row-title', { hasText: new RegExp(`^${title}$`) }) });
const messageWithText = (page: Page, text: string) =>
  page.locator('.conversation-message', { has: page.locator('.conversation-message-content', { hasText: text }) });
const toast = (page: Page, text: string) => page.locator('.toast-message', { hasText: text });

async function send(page: Page, text: string): Promise<void> {
  const input = page.locator('.conversation-composer-input');
  await input.fill(text);
  await input.press('Enter');
}

beforeAll(async () => {
  ensureWebBuild();
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
  demo = await open('demo');
  await goHome(demo.page);
}, 120_000);

afterAll(async () => {
  await demo?.close();
  await Promise.all([service?.close(), site?.close(), chromium?.close()]);
});

describe('friends', () => {
  it("demo accepts kerem's request and kerem sees demo among his friends live", async () => {
    const kerem = await open('kerem');
    try {
      await goHome(kerem.page);
      const pending = kerem.page.locator('.social-request-list.is-outgoing .social-person-name', { hasText: 'Demo Pilot' });
      await pending.waitFor();

      const request = demo.page.locator('.social-request-list.is-incoming .social-request', { hasText: 'Kerem Yılmaz' });
      await request.locator('.social-action.is-accept').click();
      await toast(demo.page, 'Friend request accepted').waitFor();
      // The new friend's direct message opens: no conversation yet, so a draft line.
      await demo.page.locator('.conversation-title', { hasText: 'Kerem Yılmaz' }).waitFor();
      await demo.page.locator('.social-inbox-draft', { hasText: 'Kerem Yılmaz' }).waitFor();
      expect(await demo.page.locator('.social-request-list.is-incoming').count()).toBe(0);

      await pending.waitFor({ state: 'detached' });
      await kerem.page.locator('.social-create-group').click();
      await kerem.page.locator('.group-picker .group-picker-person-name', { hasText: 'Demo Pilot' }).waitFor();
    } finally {
      await kerem.close();
    }
  });

  it('searches nothing for spaces only and finds a person from two characters on', async () => {
    const page = demo.page;
    const search = page.locator('.social-search-input');
    await control('DELETE', 'requests');
    await search.fill('   ');
    await page.locator('.social-search-status', { hasText: 'Type at least 2 characters to start searching.' }).waitFor();
    // Well past the 240 ms wait of a search.
    await page.waitForTimeout(500);
    expect(await control<unknown[]>('GET', 'requests?path=/api/friends/search')).toEqual([]);
    await search.fill('nora');
    await page.locator('.social-result', { hasText: 'Nora Lind' }).locator('.social-action.is-cancel').waitFor();
  });
});

describe('conversations', () => {
  it('a first message to jonas creates the conversation, and jonas receives it', async () => {
    const jonas = await open('jonas');
    try {
      await goHome(jonas.page);
      const page = demo.page;
      await page.locator('.social-search-input').fill('jonas');
      await page.locator('.social-result', { hasText: 'Jonas Berg' }).locator('.social-action.is-message').click();
      await page.locator('.conversation-title', { hasText: 'Jonas Berg' }).waitFor();
      await page.locator('.conversation-intro', { hasText: 'There is no open conversation with this person yet.' }).waitFor();
      expect(await page.locator('.conversation-composer-input').getAttribute('placeholder')).toBe('Start a chat with @jonas');

      await send(page, 'Hi Jonas, first message here');
      await messageWithText(page, 'Hi Jonas, first message here').waitFor();
      await expect
        .poll(() => page.locator('.social-inbox-row').first().locator('.social-inbox-row-title').textContent())
        .toBe('Jonas Berg');
      expect(await page.locator('.social-inbox-row').first().getAttribute('aria-current')).toBe('true');
      expect(await page.locator('.social-inbox-draft').count()).toBe(0);

      const row = inboxRow(jonas.page, 'Demo Pilot');
      await row.locator('.social-inbox-row-preview', { hasText: 'Demo Pilot: Hi Jonas, first message here' }).waitFor();
      await row.click();
      await messageWithText(jonas.page, 'Hi Jonas, first message here').waitFor();

      // Jonas reports the message with a reason; the service takes it once.
      await messageWithText(jonas.page, 'Hi Jonas, first message here').getByRole('button', { name: 'Report message' }).click();
      const report = jonas.page.locator('.report-dialog');
      await report.locator('textarea').fill('unsolicited');
      await report.getByRole('button', { name: 'Send report' }).click();
      await toast(jonas.page, 'Message reported').waitFor();
      await report.waitFor({ state: 'detached' });

      // Blocked by demo, jonas can no longer write: the service's refusal is shown and the text comes back.
      await page.locator('.conversation-block').click();
      await page.locator('.confirm-dialog .confirm-submit').click();
      await toast(page, 'Jonas Berg blocked').waitFor();
      await page.locator('.conversation-blocked-notice').waitFor();
      expect(await page.locator('.conversation-composer-input').isDisabled()).toBe(true);

      await send(jonas.page, 'are you still there?');
      await toast(jonas.page, 'This user is not accepting messages from you.').waitFor();
      expect(await jonas.page.locator('.conversation-composer-input').inputValue()).toBe('are you still there?');
      expect(await messageWithText(page, 'are you still there?').count()).toBe(0);

      await page.locator('.conversation-unblock').click();
      await toast(page, 'Jonas Berg unblocked').waitFor();
    } finally {
      await jonas.close();
    }
  });

  it('a group with ayla and mert is created, renamed and gets a message that both see', async () => {
    const [ayla, mert] = await Promise.all([open('ayla'), open('mert')]);
    try {
      await Promise.all([goHome(ayla.page), goHome(mert.page)]);
      const page = demo.page;
      await page.locator('.social-create-group').click();
      const dialog = page.locator('.group-picker');
      await dialog.getByLabel(/Mert Demir/).check();
      await dialog.getByLabel(/Ayla Kaya/).check();
      // A name over 64 characters is refused in the form.
      await dialog.locator('.group-picker-name').fill('n'.repeat(65));
      await dialog.locator('.group-picker-name-error').waitFor();
      expect(await dialog.locator('.group-picker-confirm').isDisabled()).toBe(true);
      await dialog.locator('.group-picker-name').fill('Harbor crew');
      await dialog.locator('.group-picker-confirm').click();
      await toast(page, 'Group created').waitFor();
      await page.locator('.conversation-title', { hasText: 'Harbor crew' }).waitFor();
      expect(await page.locator('.conversation-members').textContent()).toBe('Demo Pilot / ownerMert DemirAyla Kaya');
      // The call itself is the voice scenarios' (voiceEngine.e2e.test.ts): here the button is offered.
      expect(await page.locator('.conversation-call').textContent()).toBe('Start voice call');
      expect(await page.locator('.conversation-call').isEnabled()).toBe(true);

      await page.locator('.conversation-rename').click();
      await page.locator('.rename-group-name').fill('Harbor crew 2026');
      await page.locator('.rename-group-submit').click();
      await toast(page, 'Group name updated').waitFor();
      await page.locator('.conversation-title', { hasText: 'Harbor crew 2026' }).waitFor();
      await send(page, 'Boat leaves at nine');
      await messageWithText(page, 'Boat leaves at nine').waitFor();

      for (const person of [ayla, mert]) {
        const row = inboxRow(person.page, 'Harbor crew 2026');
        await row.locator('.social-inbox-row-preview', { hasText: 'Demo Pilot: Boat leaves at nine' }).waitFor();
        await row.click();
        await messageWithText(person.page, 'Boat leaves at nine').waitFor();
        // Only the owner renames or adds people to a group.
        expect(await person.page.locator('.conversation-rename').count()).toBe(0);
        expect(await person.page.locator('.conversation-add-people').count()).toBe(0);
      }
    } finally {
      await Promise.all([ayla.close(), mert.close()]);
    }
  });

  it('an invite card in a direct conversation joins its server; a used-up invite cannot be used', async () => {
    const ayla = await userId('ayla');
    const { server } = await control<{ server: { id: string } }>('POST', 'servers', {
      name: 'Harbor Lights',
      ownerId: ayla,
      memberIds: [],
    });
    const usedUp = await rest<{ code: string }>('ayla', 'POST', `/servers/${server.id}/invites`, { expiresInHours: 24, maxUses: 1 });
    await rest('kerem', 'POST', `/invites/${usedUp.code}/join`);
    const { conversationId } = await rest<{ conversationId: string }>('ayla', 'POST', `/servers/${server.id}/invites/direct-messages`, {
      targetUserId: await userId('demo'),
    });
    await control('POST', 'messages', { conversationId, authorId: ayla, content: `vesmaro-invite:${usedUp.code}` });
    await control('POST', 'messages', { conversationId, authorId: ayla, content: 'vesmaro-invite:' });

    const page = demo.page;
    await inboxRow(page, 'Ayla Kaya').click();
    await messageWithText(page, 'vesmaro-invite:').waitFor();
    const cards = page.locator('.conversation-message .invite-card', { hasText: 'Harbor Lights' });
    await expect.poll(() => cards.count()).toBe(2);
    const [fresh, spent] = [cards.nth(0), cards.nth(1)];
    await spent.locator('.invite-card-state', { hasText: 'Usage limit reached' }).waitFor();
    expect(await spent.locator('.invite-card-join').isDisabled()).toBe(true);
    await fresh.locator('.invite-card-state', { hasText: '24-hour invite' }).waitFor();

    await fresh.locator('.invite-card-join', { hasText: 'Join' }).click();
    await toast(page, 'Invite accepted').waitFor();
    await page.locator('.dock-server.is-active[aria-label="Harbor Lights"]').waitFor();

    // Back in the conversation the card opens the server the user is in now.
    await goHome(page);
    await fresh.locator('.invite-card-join', { hasText: 'Open' }).waitFor();
  });
});

describe('a conversation across a reconnect', () => {
  it('keeps a reader at the end there while the banner comes and goes, and leaves one further up where they read', async () => {
    let link!: RealtimeLink;
    const reader = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo', {
      prepare: async (context) => {
        link = await controlRealtime(context);
      },
    });
    try {
      const page = reader.page;
      const [aylaId, demoId] = await Promise.all([userId('ayla'), userId('demo')]);
      const world = await control<{ conversations: { id: string; type: string; memberIds: string[] }[] }>('GET', 'world');
      const direct = world.conversations.find((c) => c.type === 'direct' && c.memberIds.includes(aylaId) && c.memberIds.includes(demoId))!;
      const post = async (content: string) =>
        (await control<{ id: string }>('POST', 'messages', { conversationId: direct.id, authorId: aylaId, content })).id;
      const edit = (messageId: string, content: string) =>
        rest('ayla', 'PATCH', `/conversations/${direct.id}/messages/${messageId}`, { content });
      // More than a screen of messages.
      const ids: string[] = [];
      for (let n = 1; n <= 30; n++) ids.push(await post(`harbour log ${n}`));
      await goHome(page);
      await inboxRow(page, 'Ayla Kaya').click();
      const scroller = page.locator('.conversation-scroller');
      const row = (text: string) => messageWithText(page, text);
      const fromEnd = () => scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);
      const inView = (text: string) =>
        row(text)
          .evaluate((element) => {
            const box = element.getBoundingClientRect();
            const view = element.closest('.conversation-scroller')!.getBoundingClientRect();
            return box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
          })
          .catch(() => false);
      await expect.poll(() => inView('harbour log 30')).toBe(true);
      /** The realtime connection away (the banner shows) while `meanwhile` happens, then back (the banner goes). */
      const awayAndBack = async (meanwhile: () => Promise<unknown>) => {
        await link.cut();
        await page.locator('.connection-banner').waitFor();
        await meanwhile();
        link.restore();
        await page.locator('.connection-banner').waitFor({ state: 'detached', timeout: 20_000 });
      };

      // At the end: the banner comes and goes and the catch-up brings an edit that makes the newest row many
      // lines taller (no new message to follow). The whole of it is in view afterwards, at the end.
      await awayAndBack(() => edit(ids[29], `harbour log 30, ${'with a long note '.repeat(12)}`));
      await row('with a long note').waitFor();
      await expect.poll(() => inView('with a long note')).toBe(true);
      await expect.poll(fromEnd).toBeLessThan(120);

      // Further up: the banner comes and goes and rows change height, no new message. Still where demo reads.
      await readerScroll(scroller, { by: -1500 });
      await expect.poll(fromEnd).toBeGreaterThan(1000);
      const reading = await page.evaluate(() => {
        const view = document.querySelector('.conversation-scroller')!.getBoundingClientRect();
        const rows = [...document.querySelectorAll('.conversation-message')];
        const first = rows.find((r) => r.getBoundingClientRect().top >= view.top);
        return first?.querySelector('.conversation-message-content')?.textContent ?? '';
      });
      expect(reading).toMatch(/^harbour log \d+$/);
      await awayAndBack(() => edit(ids[25], `harbour log 26, ${'another long note '.repeat(30)}`));
      await row('another long note').waitFor();
      expect(await inView(reading)).toBe(true);
      expect(await fromEnd()).toBeGreaterThan(600);
    } finally {
      await reader.close();
    }
  });
});
