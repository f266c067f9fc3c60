// Figures of the realtime event dispatch: hub events dispatched into the stores per second, in Node, with
// 10,000 messages loaded in the open channel (goal: at least 20,000 events per second), per kind of event and
// for a mix, plus a flood of typing signals and how many times a view of another channel would re-render.
// The events go through the same entry as those of the hub connection (`dispatchHubEvent`). On a shared
// machine the wall-clock rate depends on the load; the rate per CPU second of this process is printed beside.
// Run: node_modules/.bin/tsx bench/realtime.mts
//
// Not measured here: the time from a send in one Chromium client to the message on screen in another; it
// needs the timeline view and is measured once that lands (see web/core/realtime/README.md).
import { cpus, loadavg } from 'node:os';
import { useChannelMessageStore } from '../web/core/messages/channelMessageStore.ts';
import type { ChannelMessage } from '../web/core/messages/records.ts';
import { useConnectionStore, typingIn } from '../web/core/realtime/connectionStore.ts';
import { dispatchHubEvent } from '../web/core/realtime/events.ts';
import { clearTypingIndicators } from '../web/core/realtime/typing.ts';
import { useReadStateStore } from '../web/core/readState/readStateStore.ts';
import { useServerStore } from '../web/core/servers/serverStore.ts';
import { useAuthStore } from '../web/core/session/authStore.ts';
import { channelMessageRecord } from '../web/core/testing/messageRecords.ts';
import { memberRecord, serverRecord } from '../web/core/testing/serverRecords.ts';

const LOADED = 10_000;
const SERVERS = 20;
const MEMBERS = 200;
const EVENTS = Number(process.env.EVENTS ?? 20_000);
const GOAL_PER_SECOND = 20_000;
const OPEN = 'general';

const iso = (n: number) => new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString();
const message = (n: number, channelId = OPEN): ChannelMessage =>
  channelMessageRecord(`${channelId}-m${n}`, {
    channelId,
    authorId: `u${n % 50}`,
    authorUsername: `user${n % 50}`,
    authorDisplayName: `User ${n % 50}`,
    content: `message ${n} with a little text in it`,
    createdAt: iso(n),
  });

function seed(): void {
  useAuthStore.setState({
    user: {
      id: 'me',
      username: 'me',
      displayName: 'Me',
      email: '',
      avatarUrl: null,
      status: 'online',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    },
    isAuthenticated: true,
  });
  const servers = useServerStore.getState();
  servers.reset();
  servers.setServers(Array.from({ length: SERVERS }, (_, i) => serverRecord(`s${i}`, { memberCount: MEMBERS })));
  for (let s = 0; s < SERVERS; s++)
    servers.setMembers(
      `s${s}`,
      Array.from({ length: MEMBERS }, (_, i) => memberRecord(`u${i}`)),
    );
  const messages = useChannelMessageStore.getState();
  messages.reset();
  messages.setMessages(
    OPEN,
    Array.from({ length: LOADED }, (_, n) => message(n)),
    true,
    `${OPEN}-m0`,
  );
  messages.setMessages(
    'other',
    Array.from({ length: 50 }, (_, n) => message(n, 'other')),
    true,
    'other-m0',
  );
  useReadStateStore.getState().reset();
  useReadStateStore.getState().setViewportState(OPEN, true);
  useConnectionStore.getState().reset();
}

type EventMaker = (i: number) => [string, unknown];

const kinds: Record<string, EventMaker> = {
  'new message in the open channel': (i) => ['NewMessage', message(LOADED + i)],
  'new message in another channel': (i) => ['NewMessage', message(100 + i, 'other')],
  'edit of a recent message': (i) => [
    'MessageUpdated',
    { ...message(LOADED - 1 - (i % 100)), content: `edited ${i}`, editedAt: iso(LOADED + i) },
  ],
  'reaction on a recent message': (i) => [
    'MessageReactionUpdated',
    {
      channelId: OPEN,
      messageId: `${OPEN}-m${LOADED - 1 - (i % 100)}`,
      reactions: [{ key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: 1 + (i % 7), reactedByCurrentUser: false }],
    },
  ],
  'typing, 1,000 people': (i) => [
    'TypingStarted',
    { channelId: OPEN, userId: `t${i % 1000}`, username: `t${i % 1000}`, displayName: `Typer ${i % 1000}` },
  ],
  'presence change': (i) => ['PresenceChanged', { userId: `u${i % MEMBERS}`, status: i % 2 ? 'idle' : 'online' }],
  'notification counts': (i) => [
    'NotificationCountsUpdated',
    { unreadCount: i % 30, channelTagCounts: [{ channelId: OPEN, count: i % 5 }] },
  ],
};

const MIX: [string, number][] = [
  ['typing, 1,000 people', 35],
  ['new message in the open channel', 20],
  ['new message in another channel', 10],
  ['reaction on a recent message', 15],
  ['edit of a recent message', 10],
  ['presence change', 7],
  ['notification counts', 3],
];
const mixMaker: EventMaker = (i) => {
  let slot = i % 100;
  for (const [kind, share] of MIX) {
    if (slot < share) return kinds[kind](i);
    slot -= share;
  }
  return kinds[MIX[0][0]](i);
};

function run(label: string, make: EventMaker, count = EVENTS): { wall: number; cpu: number } {
  seed();
  const events = Array.from({ length: count }, (_, i) => make(i));
  // A few warm-up events, then the measured run.
  for (let i = 0; i < 200; i++) dispatchHubEvent(...events[i % events.length]);
  seed();
  const cpuStart = process.cpuUsage();
  const start = performance.now();
  for (const [event, payload] of events) dispatchHubEvent(event, payload);
  const ms = performance.now() - start;
  const cpu = process.cpuUsage(cpuStart);
  const cpuMs = (cpu.user + cpu.system) / 1000;
  clearTypingIndicators();
  const perSecond = count / (ms / 1000);
  const perCpuSecond = count / (cpuMs / 1000);
  console.log(
    `${label.padEnd(34)} ${String(Math.round(perSecond)).padStart(8)} events/s wall, ${String(Math.round(perCpuSecond)).padStart(8)} per CPU second  (${((ms / count) * 1000).toFixed(1)} µs each)`,
  );
  return { wall: perSecond, cpu: perCpuSecond };
}

console.log(
  `${LOADED.toLocaleString('en')} messages loaded in the open channel, ${SERVERS} servers × ${MEMBERS} members, ${EVENTS.toLocaleString('en')} events per run\n`,
);
// New messages make the history longer; 2,000 of them keep it near 10,000 (past about 16,000 entries every
// copy of a list is a large object for the garbage collector, and each append costs several times more).
const GROWING = new Set(['new message in the open channel', 'new message in another channel']);
for (const [label, make] of Object.entries(kinds)) run(label, make, GROWING.has(label) ? Math.min(EVENTS, 2000) : EVENTS);
console.log('');
const mixed = run('mix (typing, messages, reactions…)', mixMaker);
const verdict = (rate: number) => `${Math.round(rate).toLocaleString('en')}/s (${rate >= GOAL_PER_SECOND ? 'met' : 'NOT met'})`;
console.log(
  `\ngoal ≥ ${GOAL_PER_SECOND.toLocaleString('en')} events/s for the mix: ${verdict(mixed.cpu)} per CPU second, ${verdict(mixed.wall)} by the wall clock at a load average of ${loadavg()[0].toFixed(1)} on ${cpus().length} cores`,
);

// A flood of 1,000 typing signals in one second from a few people: how often would a typing line of the open
// channel, and a view of another channel, re-render (store notifications whose selected value changed)?
seed();
let openChanges = 0;
let otherChanges = 0;
let lastOpen = typingIn(useConnectionStore.getState(), OPEN);
let lastOther = typingIn(useConnectionStore.getState(), 'other');
const unsubscribe = useConnectionStore.subscribe((state) => {
  const open = typingIn(state, OPEN);
  const other = typingIn(state, 'other');
  if (open !== lastOpen) openChanges++;
  if (other !== lastOther) otherChanges++;
  lastOpen = open;
  lastOther = other;
});
const floodStart = performance.now();
for (let i = 0; i < 1000; i++)
  dispatchHubEvent('TypingStarted', { channelId: OPEN, userId: `t${i % 3}`, username: `t${i % 3}`, displayName: `Typer ${i % 3}` });
const floodMs = performance.now() - floodStart;
unsubscribe();
clearTypingIndicators();
console.log(
  `typing flood, 1,000 signals from 3 people: ${floodMs.toFixed(1)} ms of work; typing line of the open channel changed ${openChanges} times, another channel's ${otherChanges} times`,
);
console.log(`memory: heap used ${(process.memoryUsage().heapUsed / 1048576).toFixed(0)} MiB`);
