// How much of the channel view draws again when one thing changes: a new message, an edit or a reaction
// touches its own row only, and a flood of typing signals redraws the typing line only when its text changes.
// Rows are counted through React's developer-tools hook: after every commit the tree is walked and each row
// whose properties are a new object (so React compared them, and drew the row if they differed) counts once.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

const commits = vi.hoisted(() => {
  const listeners = new Set<(root: { current: unknown }) => void>();
  // Installed before React loads: React reports each commit to a hook it finds on the global object.
  (globalThis as Record<string, unknown>).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => undefined,
    onScheduleFiberRoot: () => undefined,
    onCommitFiberRoot: (_renderer: number, root: { current: unknown }) => {
      for (const listener of listeners) listener(root);
    },
    onPostCommitFiberRoot: () => undefined,
    onCommitFiberUnmount: () => undefined,
  };
  return listeners;
});

import { Profiler } from 'react';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { VirtuosoMockContext } from 'react-virtuoso';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import type { ChannelMessage } from '../../core/messages/records';
import { useReadStateStore } from '../../core/readState/readStateStore';
import { useConnectionStore } from '../../core/realtime/connectionStore';
import { HUB_EVENT_HANDLERS } from '../../core/realtime/events';
import { clearTypingIndicators } from '../../core/realtime/typing';
import { useLocalService } from '../../core/testing/localService';
import { MessageRow } from './MessageRow';
import { Timeline } from './Timeline';
import { TypingLine } from './TypingLine';

interface Fiber {
  elementType: unknown;
  memoizedProps: { message?: { id: string }; children?: unknown } | null;
  return: Fiber | null;
  child: Fiber | null;
  sibling: Fiber | null;
}

/** The row element the list gave for this row fiber: its parent's child of the row's type. */
function rowElementOf(fiber: Fiber): object | null {
  const children = fiber.return?.memoizedProps?.children;
  const list = Array.isArray(children) ? children : [children];
  return (list.find((child) => (child as { type?: unknown } | null)?.type === MessageRow) as object | undefined) ?? null;
}

// Every commit is walked from the start, so that the rows already drawn when counting begins are known. A row
// counts when the list gave a new element for it (React then compares its properties, and draws it when they
// differ) or when it drew with new properties.
const seen = new WeakSet<object>();
let counting: Map<string, number> | null = null;
commits.add((root) => {
  const stack = [root.current as Fiber];
  while (stack.length) {
    const fiber = stack.pop()!;
    if (fiber.elementType === MessageRow && fiber.memoizedProps) {
      const fresh = [rowElementOf(fiber), fiber.memoizedProps].filter((item): item is object => item !== null && !seen.has(item));
      for (const item of fresh) seen.add(item);
      const id = fiber.memoizedProps.message!.id;
      if (counting && fresh.length > 0) counting.set(id, (counting.get(id) ?? 0) + 1);
    }
    if (fiber.child) stack.push(fiber.child);
    if (fiber.sibling) stack.push(fiber.sibling);
  }
});

/** Counts, by message id, the rows taken up again while `work` runs (and 200 ms after). */
async function rowRendersDuring(work: () => void): Promise<Map<string, number>> {
  const counts = new Map<string, number>();
  counting = counts;
  try {
    await act(async () => {
      work();
      await new Promise((resolve) => setTimeout(resolve, 200));
    });
  } finally {
    counting = null;
  }
  return counts;
}

afterEach(cleanup);

const service = useLocalService();
let serverId = '';
let channelId = '';
let users: Record<string, string> = {};
const payloads: Record<string, unknown>[] = [];

beforeAll(async () => {
  const ids = await service.demoIds();
  users = ids;
  serverId = ids.deep;
  const created = await service.control<{ channels: { id: string; type: string }[] }>('POST', 'servers', {
    name: 'Render counts',
    ownerUsername: 'demo',
    memberIds: [ids.ayla, ids.mert],
  });
  channelId = created.channels.find((channel) => channel.type === 'text')!.id;
  serverId = (await service.world()).servers.find((server) => server.name === 'Render counts')!.id;
  // Two authors taking turns: every row opens a group, a full screen of rows.
  for (let n = 0; n < 40; n++) {
    payloads.push(
      await service.control<Record<string, unknown>>('POST', 'messages', {
        channelId,
        authorId: n % 2 ? ids.ayla : ids.mert,
        content: `seeded ${n}`,
      }),
    );
  }
}, 30_000);

beforeEach(async () => {
  useChannelMessageStore.getState().reset();
  useReadStateStore.getState().reset();
  await service.signInAs('demo');
});

afterAll(() => clearTypingIndicators());

const openImage = () => undefined;
const reactionKeys = (message: ChannelMessage) => message.reactions.map((reaction) => reaction.key).join(' ');

/** The channel's timeline with a 600 px view of 50 px rows; answers once its newest row is drawn. */
async function openTimeline(): Promise<void> {
  render(
    <VirtuosoMockContext.Provider value={{ viewportHeight: 600, itemHeight: 50 }}>
      <Timeline serverId={serverId} channelId={channelId} onOpenImage={openImage} renderReactions={reactionKeys} />
    </VirtuosoMockContext.Provider>,
  );
  await screen.findByText('seeded 39');
  // The list is placed at its end and says so: a new message then finds the reader there, as the dispatch
  // sees it (a reader further up would see the unread marks move, which redraws every row).
  await waitFor(
    () => {
      const state = useReadStateStore.getState();
      expect(state.viewportChannelId === channelId && state.viewportAtBottom).toBe(true);
    },
    { timeout: 5000 },
  );
}

const rowsInPage = () => document.querySelectorAll('.message-row').length;
const total = (counts: Map<string, number>) => [...counts.values()].reduce((sum, n) => sum + n, 0);

describe('what a change in the channel draws again', () => {
  it('draws only the new row when a message arrives under a full screen of rows', async () => {
    await openTimeline();
    expect(rowsInPage()).toBeGreaterThanOrEqual(12);
    // Written by demo elsewhere (another device): an own message never counts as unread, so the unread marks,
    // which every row draws with, stay whatever the list last said about its end under a loaded machine.
    const sent = await service.control<Record<string, unknown>>('POST', 'messages', {
      channelId,
      authorId: users.demo,
      content: 'fresh one',
    });
    const counts = await rowRendersDuring(() => HUB_EVENT_HANDLERS.NewMessage(sent));
    await screen.findByText('fresh one');
    expect(counts.get(sent.id as string)).toBeGreaterThanOrEqual(1);
    expect(total(counts), JSON.stringify([...counts])).toBeLessThanOrEqual(2);
  });

  it.each([
    [
      'an edit',
      (message: Record<string, unknown>) =>
        HUB_EVENT_HANDLERS.MessageUpdated({ ...message, content: 'edited text', editedAt: new Date().toISOString() }),
      'edited text',
    ],
    [
      'a reaction',
      (message: Record<string, unknown>) =>
        HUB_EVENT_HANDLERS.MessageReactionUpdated({
          channelId: message.channelId,
          messageId: message.id,
          reactions: [{ key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: 1, reactedByCurrentUser: false }],
        }),
      '👍',
    ],
  ])('draws only the message that takes %s', async (_name, change, shown) => {
    await openTimeline();
    const target = payloads[36];
    const counts = await rowRendersDuring(() => change(target));
    expect(screen.getAllByText(shown, { exact: false }).length).toBeGreaterThan(0);
    expect([...counts.keys()]).toEqual([target.id]);
    expect(counts.get(target.id as string)).toBe(1);
  });
});

describe('the typing line', () => {
  it('draws again only when what it says changes, not for every signal', async () => {
    const renders = vi.fn();
    render(
      <Profiler id="typing" onRender={renders}>
        <TypingLine scopeId={channelId} />
      </Profiler>,
    );
    const mounted = renders.mock.calls.length;
    const people = [
      { userId: users.ayla, username: 'ayla', displayName: 'Ayla' },
      { userId: users.mert, username: 'mert', displayName: 'Mert' },
      { userId: users.jonas, username: 'jonas', displayName: 'Jonas' },
    ];
    // Each signal comes in a message of its own from the hub, and is drawn before the next.
    for (let n = 0; n < 1000; n++) act(() => HUB_EVENT_HANDLERS.TypingStarted({ channelId, ...people[n % 3] }));
    expect(screen.getByText('3 people are typing...')).toBeTruthy();
    // One person, two people, three people: the list itself changed with every signal.
    expect(renders.mock.calls.length - mounted).toBeLessThanOrEqual(3);
    act(() => useConnectionStore.getState().clearTyping(channelId, users.jonas));
    await waitFor(() => expect(screen.getByText(/are typing\.\.\.$/).textContent).toMatch(/^(Ayla|Mert) and (Ayla|Mert) are typing/));
    expect(renders.mock.calls.length - mounted).toBe(4);
  });
});
