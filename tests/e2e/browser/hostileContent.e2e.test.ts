import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureWebBuild } from '../support/buildWeb';
import { webDist } from '../support/paths';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { startChromium, type BrowserSession } from './launchBrowserApp';
import { openChannel, openSignedIn, type Person } from './people';

// What other people write, name and attach cannot rearrange or disguise what a person sees, and viewing it
// tells no outside site who looked. ayla and mert write in #off-topic of Deep Circuit; demo reads.

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;
let demo: Person;
let ayla: Person;
let mert: Person;
let offTopic: string;
let deepCircuit: string;
/** A site outside the service: counts who fetched its pictures. */
let thirdParty: Server;
let thirdPartyOrigin: string;
const thirdPartyHits: string[] = [];

const control = <T>(method: string, path: string, body?: unknown) => service.control<T>(method, path, body);

async function api<T>(person: Person, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${service.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${person.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
  return (text ? JSON.parse(text) : null) as T;
}

async function post(person: Person, content: string, extra: Record<string, unknown> = {}): Promise<{ id: string }> {
  return api(person, 'POST', `/channels/${offTopic}/messages`, { content, ...extra });
}

/** Sends a file through an upload session, as the composer does. */
async function sendFile(person: Person, fileName: string): Promise<void> {
  const session = await api<{ uploadUrl: string; fields: Record<string, string>; objectKey: string }>(
    person,
    'POST',
    `/channels/${offTopic}/messages/attachments/upload-session`,
    { fileName, contentType: 'application/octet-stream', size: 4 },
  );
  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
  form.append('file', new Blob([new Uint8Array([1, 2, 3, 4])]), fileName);
  const stored = await fetch(session.uploadUrl, { method: 'POST', body: form });
  expect(stored.status).toBe(204);
  await post(person, 'the file', { attachments: [{ objectKey: session.objectKey, fileName }] });
}

/** The message row of demo's timeline whose text contains `marker`. */
const rowWith = (marker: string) => demo.page.locator('.channel-view .message-row', { hasText: marker }).last();

beforeAll(async () => {
  ensureWebBuild();
  thirdParty = createServer((req, res) => {
    thirdPartyHits.push(req.url ?? '');
    res.writeHead(200, { 'Content-Type': 'image/png' }).end();
  });
  await new Promise<void>((ok) => thirdParty.listen(0, '127.0.0.1', ok));
  thirdPartyOrigin = `http://127.0.0.1:${(thirdParty.address() as AddressInfo).port}`;
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
  const world = await control<{ servers: { id: string; name: string; channels: { id: string; name: string }[] }[] }>('GET', 'world');
  const server = world.servers.find((entry) => entry.name === 'Deep Circuit')!;
  deepCircuit = server.id;
  offTopic = server.channels.find((channel) => channel.name === 'off-topic')!.id;
  [demo, ayla, mert] = await Promise.all(
    ['demo', 'ayla', 'mert'].map((name) => openSignedIn(chromium.browser, site.origin, service.origin, name)),
  );
  await openChannel(demo.page, 'Deep Circuit', 'off-topic');
}, 120_000);

afterAll(async () => {
  await Promise.all([demo?.close(), ayla?.close(), mert?.close()]);
  await Promise.all([service?.close(), site?.close(), chromium?.close(), new Promise((ok) => thirdParty?.close(ok))]);
});

describe('hostile content from other people in Chromium', () => {
  it('keeps the words after a role mention with U+202E in their order, and shows hidden characters of links and files', async () => {
    const role = await api<{ id: string }>(demo, 'POST', `/servers/${deepCircuit}/roles`, { name: '\u202Enimda' });
    await api(demo, 'PATCH', `/servers/${deepCircuit}/roles/${role.id}`, { mentionable: true });
    await post(ayla, `<@&${role.id}> alpha omega`);
    const row = rowWith('alpha omega');
    await row.waitFor({ timeout: 20_000 });
    // Drawn left to right as written: the pill, then "alpha", then "omega".
    const boxes = await row.locator('.message-content').evaluate((content) => {
      const pill = content.querySelector('.mention-pill')!.getBoundingClientRect();
      const text = [...content.childNodes].find((node) => node.nodeType === Node.TEXT_NODE && node.textContent!.includes('alpha'))!;
      const at = (word: string) => {
        const range = document.createRange();
        const start = text.textContent!.indexOf(word);
        range.setStart(text, start);
        range.setEnd(text, start + word.length);
        return range.getBoundingClientRect().left;
      };
      return {
        pill: pill.left,
        alpha: at('alpha'),
        omega: at('omega'),
        isolate: getComputedStyle(content.querySelector('.mention-pill')!).unicodeBidi,
      };
    });
    expect(boxes.pill).toBeLessThan(boxes.alpha);
    expect(boxes.alpha).toBeLessThan(boxes.omega);
    expect(boxes.isolate).toBe('isolate');

    await post(ayla, 'get it at https://example.test/files/\u202Egpj.exe now');
    await rowWith('get it at').locator('.message-link').waitFor();
    expect(await rowWith('get it at').locator('.message-link').textContent()).toBe('https://example.test/files/[U+202E]gpj.exe');

    await sendFile(ayla, 'invoice\u202Etxt.exe');
    const file = demo.page.locator('.channel-view .attachment-name').last();
    await expect.poll(() => file.textContent(), { timeout: 20_000 }).toBe('invoice[U+202E]txt.exe');
  });

  it('shows a look-alike name with its zero-width space, and a name with U+202E isolated', async () => {
    await api(mert, 'PATCH', '/users/me', { displayName: 'Ayla\u200BKaya' });
    await post(mert, 'who am I');
    const author = rowWith('who am I').locator('.message-author');
    await expect.poll(() => author.textContent(), { timeout: 20_000 }).toBe('Ayla[U+200B]Kaya');
    expect(await author.evaluate((element) => getComputedStyle(element).unicodeBidi)).toBe('isolate');
    await api(mert, 'PATCH', '/users/me', { displayName: 'Mert Demir' });
  });

  it('fetches no picture of another site for a link preview, and wraps a long title inside the card', async () => {
    const url = 'https://example.test/long';
    await post(ayla, `look ${url}`, {
      linkPreview: {
        url,
        siteName: 'Example',
        title: 'W'.repeat(480),
        description: 'x'.repeat(300),
        imageUrl: `${thirdPartyOrigin}/og.png`,
      },
    });
    const card = rowWith('look').locator('.link-preview');
    await card.waitFor({ timeout: 20_000 });
    expect(await card.locator('img').count()).toBe(0);
    const widths = await demo.page.evaluate(() => {
      const scroller = document.querySelector('.timeline-scroller')!;
      const cards = [...document.querySelectorAll('.link-preview')];
      return {
        scroll: scroller.scrollWidth,
        client: scroller.clientWidth,
        widest: Math.max(...cards.map((c) => c.getBoundingClientRect().width)),
      };
    });
    expect(widths.scroll).toBeLessThanOrEqual(widths.client + 1);
    expect(widths.widest).toBeLessThanOrEqual(441);
    expect(thirdPartyHits).toEqual([]);
  });

  it('serves the page under a content policy that no other site may frame', async () => {
    const policy = (await fetch(`${site.origin}/`)).headers.get('content-security-policy') ?? '';
    expect(policy).toContain("frame-ancestors 'none'");
    expect(policy).toContain("object-src 'none'");
    // A page of another origin that frames the app gets nothing of it.
    const other = createServer((_, res) =>
      res.writeHead(200, { 'Content-Type': 'text/html' }).end(`<iframe src="${site.origin}/"></iframe>`),
    );
    await new Promise<void>((ok) => other.listen(0, '127.0.0.1', ok));
    const page = await chromium.browser.newPage();
    try {
      await page.goto(`http://localhost:${(other.address() as AddressInfo).port}/`);
      await page.waitForTimeout(0);
      await expect
        .poll(async () => {
          const frame = page.frames().find((f) => f !== page.mainFrame());
          if (!frame) return 'no frame yet';
          return frame
            .evaluate(() => document.querySelector('#root') !== null)
            .then(
              (found) => (found ? 'app loaded' : 'blank'),
              () => 'blocked',
            );
        })
        .toMatch(/^(blocked|blank)$/);
    } finally {
      await page.close();
      await new Promise((ok) => other.close(ok));
    }
  });
});
