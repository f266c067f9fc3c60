import { expect } from 'vitest';
import { poll, type AppDriver } from './driver';

// The workspace of the demo world as both harnesses see it. Texts are read from the page or the dictionary.

export const ws = {
  dockServer: '.dock-server',
  dockHome: '.dock-home',
  homeBadge: '.dock-home .count-badge',
  serverName: '.server-menu-trigger .server-menu-name',
  activeChannel: '.channel-row.is-active .channel-name',
  channelRow: '.channel-row',
  channelHeader: '.channel-view .channel-header-name',
  banner: '.connection-banner',
  toast: '.toast',
} as const;

export interface DockEntry {
  name: string;
  image: boolean;
  initials: string | null;
}

/** The servers of the dock in order: name, whether an icon image is shown, the initials otherwise. */
export function dockEntries(app: AppDriver): Promise<DockEntry[]> {
  return app.evaluate<DockEntry[]>(`
    return [...document.querySelectorAll('${ws.dockServer}')].map((button) => ({
      name: button.getAttribute('aria-label'),
      image: !!button.querySelector('img'),
      initials: button.querySelector('.is-initials')?.getAttribute('data-initials') ?? null,
    }));`);
}

/** The rows of the channel tree top to bottom: categories as "[name]", channels by name. */
export function treeRows(app: AppDriver): Promise<string[]> {
  return app.evaluate<string[]>(`
    return [...document.querySelectorAll('.category-name, .channel-row .channel-name')].map((el) =>
      el.classList.contains('category-name') ? '[' + el.textContent + ']' : el.textContent);`);
}

/** The member column's group titles, top to bottom. */
export function memberGroupTitles(app: AppDriver): Promise<string[]> {
  return app.evaluate<string[]>(`return [...document.querySelectorAll('.member-group-title')].map((el) => el.textContent);`);
}

/** Deep Circuit's member column for demo: the roles shown separately, then everyone else by presence. */
export const DEMO_MEMBER_GROUPS = ['Admin — 1', 'Moderator — 1', 'Online — 5', 'Offline — 1'];

export const DEMO_DOCK: DockEntry[] = [
  { name: 'Deep Circuit', image: true, initials: null },
  { name: 'Night Owls', image: false, initials: 'NO' },
  { name: 'Studio Nine', image: false, initials: 'SN' },
];

/** demo's workspace right after sign-in: Deep Circuit open on its topmost text channel, three servers in the dock. */
export async function expectDemoWorkspace(app: AppDriver): Promise<void> {
  await app.waitFor(ws.activeChannel, { text: 'welcome', timeoutMs: 20_000 });
  await app.waitFor(ws.serverName, { text: 'Deep Circuit' });
  expect(await dockEntries(app)).toEqual(DEMO_DOCK);
  expect(await treeRows(app)).toEqual([
    '[Information]',
    'welcome',
    'announcements',
    '[Chat]',
    'general',
    'off-topic',
    'moderators',
    '[Voice]',
    'Lounge',
    'Gaming',
  ]);
  // demo counts as online once the hub is connected.
  let seen: string[] = [];
  await poll(
    `the member column of Deep Circuit (${DEMO_MEMBER_GROUPS.join(', ')})`,
    async () => {
      seen = await memberGroupTitles(app);
      return seen.join('|') === DEMO_MEMBER_GROUPS.join('|') ? seen : undefined;
    },
    20_000,
  ).catch((error: unknown) => {
    throw new Error(`${String(error)}; the column shows ${seen.join(', ') || 'no groups'}`);
  });
}
