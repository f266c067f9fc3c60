import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { readChannelMessage, type ChannelMessage } from '../../core/messages/records';
import { useServerStore } from '../../core/servers/serverStore';
import { memberRecord, serverRecord } from '../../core/testing/serverRecords';
import { useLocalService } from '../../core/testing/localService';
import { ReactionDetailsDialog } from './ReactionDetailsDialog';
import { ReactionPicker } from './ReactionPicker';
import { SearchPanel } from './SearchPanel';
import { ReactionTray } from './ReactionTray';
import { UNICODE_PICKER_SET } from './pickerSet';

afterEach(cleanup);

const service = useLocalService();
let serverId = '';
let channelId = '';
let aylaId = '';

beforeAll(async () => {
  aylaId = await service.userId('ayla');
  const world = await service.world();
  const deep = world.servers.find((server) => server.name === 'Deep Circuit')!;
  serverId = deep.id;
  channelId = deep.channels.find((channel) => channel.name === 'off-topic')!.id;
});

beforeEach(async () => {
  useChannelMessageStore.getState().reset();
  await service.signInAs('demo');
  await service.control('DELETE', 'delays');
});

function anchor(): HTMLElement {
  const button = document.createElement('button');
  document.body.append(button);
  return button;
}

describe('the reaction picker', () => {
  it('shows only the unicode set for a message outside any server, picks once and closes', () => {
    const onPick = vi.fn();
    const onClose = vi.fn();
    render(<ReactionPicker anchor={anchor()} source={null} onPick={onPick} onClose={onClose} />);
    expect(screen.getByRole('group', { name: 'Unicode emoji selection' }).querySelectorAll('button')).toHaveLength(
      UNICODE_PICKER_SET.length,
    );
    expect(screen.queryByText('Server emojis')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'React with 🫶' }));
    expect(onPick).toHaveBeenCalledWith({ kind: 'unicode', unicodeEmoji: '🫶' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('finds emoji by name, takes the first match with Enter and lists it first next time', () => {
    localStorage.removeItem('vesmaro.emoji.recent');
    const onPick = vi.fn();
    const view = render(<ReactionPicker anchor={anchor()} source={null} onPick={onPick} onClose={() => undefined} purpose="insert" />);
    const search = screen.getByRole('searchbox', { name: 'Search emoji by name' });
    fireEvent.change(search, { target: { value: 'rock' } });
    expect(screen.getByRole('group', { name: 'Unicode emoji selection' }).textContent).toBe('🚀');
    fireEvent.change(search, { target: { value: 'nothing like it' } });
    expect(screen.getByText('No emoji has this name.')).toBeTruthy();
    fireEvent.change(search, { target: { value: ':rocket:' } });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(onPick).toHaveBeenCalledWith({ kind: 'unicode', unicodeEmoji: '🚀' });
    view.unmount();
    render(<ReactionPicker anchor={anchor()} source={null} onPick={onPick} onClose={() => undefined} />);
    expect(screen.getByRole('group', { name: 'Unicode emoji selection' }).querySelector('button')?.textContent).toBe('🚀');
  });

  it('closes on Escape and on a press outside it, not on one inside', () => {
    const onClose = vi.fn();
    render(<ReactionPicker anchor={anchor()} source={null} onPick={() => undefined} onClose={onClose} />);
    fireEvent.pointerDown(screen.getByRole('group', { name: 'Unicode emoji selection' }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.pointerDown(document.body);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('the reactions tray', () => {
  it('keeps a pill disabled while its request runs, then shows the answered count', async () => {
    const raw = await service.control('POST', 'messages', { channelId, authorId: aylaId, content: 'tray' });
    const message: ChannelMessage = readChannelMessage(raw)!;
    useChannelMessageStore.getState().setMessages(channelId, [message], false, null);
    const reactions = [
      { key: '👍', kind: 'unicode' as const, unicodeEmoji: '👍', customEmoji: null, count: 2, reactedByCurrentUser: false },
    ];
    const scope = { kind: 'channel' as const, channelId, serverId };
    const view = render(
      <ReactionTray scope={scope} messageId={message.id} reactions={reactions} canAdd canManage={false} emojiSource={null} />,
    );
    await service.control('POST', 'delays', { path: `/api/channels/${channelId}/messages/${message.id}/reactions/me`, ms: 400 });
    const pill = screen.getByRole('button', { name: '👍 ile tepki verildi, 2 kişi' });
    fireEvent.click(pill);
    expect((pill as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect((pill as HTMLButtonElement).disabled).toBe(false));
    // The service knew of no earlier 👍, so its answer holds demo's alone.
    const stored = useChannelMessageStore.getState().messages.get(channelId)![0].reactions;
    expect(stored).toEqual([{ ...reactions[0], count: 1, reactedByCurrentUser: true }]);
    act(() =>
      view.rerender(<ReactionTray scope={scope} messageId={message.id} reactions={stored} canAdd canManage={false} emojiSource={null} />),
    );
    expect(screen.getByRole('button', { name: '👍 ile tepki verildi, 1 kişi' }).getAttribute('aria-pressed')).toBe('true');
  });
});

// Names carrying bidi controls or invisible characters: each is shown with those characters written out, so
// it cannot turn the text after it around or pass for somebody else.
const SPOOFED_NAMES = [
  { username: 'ayla', name: 'Ayla\u202Etxt.exe', shown: 'Ayla[U+202E]txt.exe' },
  { username: 'mert', name: 'Mert\u200BDemir', shown: 'Mert[U+200B]Demir' },
  { username: 'kerem', name: '\u2067Kerem\u2069 Yılmaz', shown: '[U+2067]Kerem[U+2069] Yılmaz' },
  { username: 'jonas', name: 'Jonas\u200F\u202ABerg\u2060', shown: 'Jonas[U+200F][U+202A]Berg[U+2060]' },
];
const RAW_HIDDEN = /[\u200B-\u200F\u202A-\u202E\u2060-\u2069\uFEFF]/;

/** A REST call to the local service as the person whose access token this is; answers the JSON body. */
const callAs =
  (token: string) =>
  async <T,>(method: string, path: string, body?: unknown): Promise<T> => {
    const answer = await fetch(`${service.origin}/api${path}`, {
      method,
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status}`);
    return (await answer.json()) as T;
  };

describe("other people's names", () => {
  it('in the reaction details: written out, each in its own row before its button, nothing raw left in the dialog', async () => {
    const raw = await service.control('POST', 'messages', { channelId, authorId: aylaId, content: 'names' });
    const message = readChannelMessage(raw)!;
    const restore: (() => Promise<unknown>)[] = [];
    try {
      for (const { username, name } of SPOOFED_NAMES) {
        const call = callAs((await service.session(username)).accessToken);
        const { displayName } = await call<{ displayName: string }>('GET', '/users/me');
        restore.push(() => call('PATCH', '/users/me', { displayName }));
        await call('PATCH', '/users/me', { displayName: name });
        await call('PUT', `/channels/${channelId}/messages/${message.id}/reactions/me`, { unicodeEmoji: '👍' });
      }
      const reaction = {
        key: '👍',
        kind: 'unicode' as const,
        unicodeEmoji: '👍',
        customEmoji: null,
        count: 4,
        reactedByCurrentUser: false,
      };
      render(
        <ReactionDetailsDialog
          scope={{ kind: 'channel', channelId, serverId }}
          messageId={message.id}
          choice={{ kind: 'unicode', unicodeEmoji: '👍' }}
          reaction={reaction}
          canManage
          onClose={() => undefined}
        />,
      );
      await waitFor(() => expect(document.querySelectorAll('.reaction-user')).toHaveLength(SPOOFED_NAMES.length));
      const rows = [...document.querySelectorAll('.reaction-user')];
      for (const { shown } of SPOOFED_NAMES) {
        const row = rows.find((entry) => entry.querySelector('.reaction-user-name')?.textContent === shown);
        expect(row, shown).toBeTruthy();
        // The name comes first in its row and the row's button after it, as for any other name.
        const button = row!.querySelector('button')!;
        expect(row!.textContent).toBe(`${shown}${button.textContent}`);
      }
      expect(document.querySelector('.reaction-details-dialog')!.textContent).not.toMatch(RAW_HIDDEN);
    } finally {
      for (const undo of restore) await undo();
    }
  });

  it("in the search panel's author list: written out, nicknames first, sorted by the name shown", () => {
    const servers = useServerStore.getState();
    servers.reset();
    servers.setServers([serverRecord('s1')]);
    servers.setMembers('s1', [
      ...SPOOFED_NAMES.map(({ username, name }) => memberRecord(username, { displayName: name })),
      // A nickname is what the list shows, and what it is sorted by.
      memberRecord('nora', { displayName: 'Aaron', nickname: 'Zeynep\u202E' }),
    ]);
    render(
      <SearchPanel serverId="s1" channelId="c1" query="" authorId={null} onAuthorChange={() => undefined} onClose={() => undefined} />,
    );
    const options = [...document.querySelectorAll<HTMLOptionElement>('.search-author-select option')].slice(1);
    expect(options.map((option) => option.textContent)).toEqual([
      '[U+2067]Kerem[U+2069] Yılmaz',
      'Ayla[U+202E]txt.exe',
      'Jonas[U+200F][U+202A]Berg[U+2060]',
      'Mert[U+200B]Demir',
      'Zeynep[U+202E]',
    ]);
    expect(options.map((option) => option.value)).toEqual(['kerem', 'ayla', 'jonas', 'mert', 'nora']);
    expect(document.querySelector('.search-author-select')!.textContent).not.toMatch(RAW_HIDDEN);
  });
});
