import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelMessage } from './records';

// Each case loads the module afresh, as a reload of the page does; local storage stays.
async function fresh() {
  vi.resetModules();
  return import('./drafts');
}

const reply = {
  id: 'm1',
  channelId: 'c1',
  authorId: 'u2',
  authorDisplayName: 'Ayla',
  content: 'Hi',
  createdAt: '2027-01-04T08:00:00Z',
} as unknown as ChannelMessage;

describe('unsent drafts', () => {
  beforeEach(() => localStorage.clear());

  it('come back after a reload, per channel and conversation, with the reply target', async () => {
    const before = await fresh();
    before.writeDraft('demo', 'channel:c1', { text: 'half a thought <@u2>', replyTo: reply });
    before.writeDraft('demo', 'conversation:k1', { text: 'see you', replyTo: null });
    const after = await fresh();
    expect(after.readDraft('demo', 'channel:c1')).toMatchObject({ text: 'half a thought <@u2>', replyTo: { id: 'm1', content: 'Hi' } });
    expect(after.readDraft('demo', 'conversation:k1')).toEqual({ text: 'see you', replyTo: null });
    expect(after.readDraft('demo', 'channel:c2')).toBeNull();
  });

  it.each([
    ['sent (cleared)', (d: typeof import('./drafts')) => d.clearDraft('demo', 'channel:c1')],
    ['emptied by the person', (d: typeof import('./drafts')) => d.writeDraft('demo', 'channel:c1', { text: '   ', replyTo: null })],
    ['forgotten at sign-out', (d: typeof import('./drafts')) => d.forgetDrafts()],
  ])('are gone when %s', async (_, act) => {
    const drafts = await fresh();
    drafts.writeDraft('demo', 'channel:c1', { text: 'draft', replyTo: null });
    act(drafts);
    expect((await fresh()).readDraft('demo', 'channel:c1')).toBeNull();
  });

  it('keep a reply without text, and are not shown to another account', async () => {
    const drafts = await fresh();
    drafts.writeDraft('demo', 'channel:c1', { text: '', replyTo: reply });
    expect(drafts.readDraft('demo', 'channel:c1')?.replyTo?.id).toBe('m1');
    expect(drafts.readDraft('ayla', 'channel:c1')).toBeNull();
    expect(drafts.readDraft(null, 'channel:c1')).toBeNull();
  });

  it('start empty from an unreadable item', async () => {
    localStorage.setItem('vesmaro.drafts', '{not json');
    expect((await fresh()).readDraft('demo', 'channel:c1')).toBeNull();
  });
});
