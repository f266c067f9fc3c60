import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { readChannelMessage, type ChannelMessage } from '../../core/messages/records';
import { useLocalService } from '../../core/testing/localService';
import { ReactionPicker } from './ReactionPicker';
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
