import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { HubConnectionBuilder, HubConnectionState, LogLevel, type HubConnection } from '@microsoft/signalr';
import { startTestService, world, type TestService } from './helpers.ts';

let svc: TestService;
const ids: Record<string, string> = {};
const tokens: Record<string, string> = {};
const open: HubConnection[] = [];

function connect(token: string, reconnectDelays?: number[]): HubConnection {
  let builder = new HubConnectionBuilder()
    .withUrl(`${svc.origin}/hubs/chat`, { accessTokenFactory: () => token })
    .configureLogging(LogLevel.None);
  if (reconnectDelays) builder = builder.withAutomaticReconnect(reconnectDelays);
  const conn = builder.build();
  open.push(conn);
  return conn;
}

/** Collects the payloads of one event on a connection. */
function record(conn: HubConnection, event: string): unknown[] {
  const seen: unknown[] = [];
  conn.on(event, (payload) => seen.push(payload));
  return seen;
}

const until = async (check: () => boolean, ms = 3000) => {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error('condition not reached in time');
    await new Promise((r) => setTimeout(r, 20));
  }
};
const settle = () => new Promise((r) => setTimeout(r, 200));

beforeAll(async () => {
  svc = await startTestService('demo');
  const w = await world(svc);
  for (const u of w.users) ids[u.username] = u.id;
  const deep = w.servers.find((s) => s.name === 'Deep Circuit')!;
  ids.deep = deep.id;
  ids.owls = w.servers.find((s) => s.name === 'Night Owls')!.id;
  ids.general = deep.channels.find((c) => c.name === 'general')!.id;
  ids.offTopic = deep.channels.find((c) => c.name === 'off-topic')!.id;
  ids.moderators = deep.channels.find((c) => c.name === 'moderators')!.id;
  ids.lounge = deep.channels.find((c) => c.name === 'Lounge')!.id;
  ids.dm = w.conversations.find((c) => c.type === 'direct' && c.memberIds.includes(ids.demo) && c.memberIds.includes(ids.ayla))!.id;
  ids.group = w.conversations.find((c) => c.name === 'Weekend plans')!.id;
  for (const name of ['demo', 'ayla', 'kerem', 'mert', 'selin']) tokens[name] = (await svc.signIn(name)).accessToken;
  tokens.outsider = (await svc.control.post('/users', { username: 'outsider' })).data.accessToken;
});
// Connections left open by a failed test would change presence and audiences for the next ones.
afterEach(async () => {
  await Promise.all(open.splice(0).map((c) => c.stop().catch(() => undefined)));
});
afterAll(() => svc.close());

describe('hub protocol', () => {
  it('negotiates, completes the handshake and answers invocations', async () => {
    const conn = connect(tokens.demo);
    await conn.start();
    expect(conn.state).toBe(HubConnectionState.Connected);
    await expect(conn.invoke('Ping')).resolves.toBeNull();
    await expect(conn.invoke('NoSuchMethod')).rejects.toThrow(/NoSuchMethod/);
    await expect(conn.invoke('JoinServer', ids.owls)).resolves.toBeNull();
    await expect(conn.invoke('JoinChannel', 'not-a-channel')).rejects.toThrow(/not found/i);
    const log = await svc.control.get('/hub/invocations', { params: { target: 'Ping' } });
    expect(log.data.some((e: { userId: string }) => e.userId === ids.demo)).toBe(true);
    await conn.stop();
  });

  it('refuses a bad token with 401', async () => {
    const conn = connect('not-a-token');
    await expect(conn.start()).rejects.toThrow(/401|Unauthorized/);
  });

  it('refuses groups the user may not enter', async () => {
    const conn = connect(tokens.kerem);
    await conn.start();
    await expect(conn.invoke('JoinServer', ids.deep)).resolves.toBeNull();
    await expect(conn.invoke('JoinChannel', ids.moderators)).rejects.toThrow();
    await expect(conn.invoke('JoinServer', ids.owls === ids.deep ? '' : 'x')).rejects.toThrow();
    await conn.stop();
  });
});

describe('events reach exactly their audience', () => {
  it('typing goes to the channel group, not to the typer or other channels', async () => {
    const [demo, ayla, kerem] = [connect(tokens.demo), connect(tokens.ayla), connect(tokens.kerem)];
    await Promise.all([demo.start(), ayla.start(), kerem.start()]);
    const seen = { demo: record(demo, 'TypingStarted'), ayla: record(ayla, 'TypingStarted'), kerem: record(kerem, 'TypingStarted') };
    await demo.invoke('JoinChannel', ids.general);
    await ayla.invoke('JoinChannel', ids.general);
    await kerem.invoke('JoinChannel', ids.offTopic);
    await ayla.invoke('StartTyping', ids.general);
    await until(() => seen.demo.length === 1);
    await settle();
    expect(seen.demo[0]).toEqual({ channelId: ids.general, userId: ids.ayla, username: 'ayla', displayName: 'Ayla Kaya' });
    expect(seen.ayla).toEqual([]);
    expect(seen.kerem).toEqual([]);
    // After leaving the group, typing no longer arrives.
    await demo.invoke('LeaveChannel', ids.general);
    await ayla.invoke('StartTyping', ids.general);
    await settle();
    expect(seen.demo).toHaveLength(1);
    await Promise.all([demo.stop(), ayla.stop(), kerem.stop()]);
  });

  it('a channel message reaches the connections that joined the channel, and a mention notifies the user', async () => {
    const conns = Object.fromEntries(['demo', 'ayla', 'kerem', 'outsider'].map((n) => [n, connect(tokens[n])]));
    // kerem also has a second window that opened the server but no channel: it hears the server's messages too, so
    // unread marks of channels not on screen move live.
    const keremServerOnly = connect(tokens.kerem);
    await Promise.all([...Object.values(conns), keremServerOnly].map((c) => c.start()));
    for (const name of ['demo', 'ayla', 'kerem']) {
      await conns[name].invoke('JoinServer', ids.deep);
      await conns[name].invoke('JoinChannel', ids.general);
    }
    await conns.ayla.invoke('JoinChannel', ids.moderators);
    await keremServerOnly.invoke('JoinServer', ids.deep);
    const messages = Object.fromEntries(Object.entries(conns).map(([n, c]) => [n, record(c, 'NewMessage')]));
    const serverOnlyMessages = record(keremServerOnly, 'NewMessage');
    const notes = { ayla: record(conns.ayla, 'NotificationCreated'), kerem: record(conns.kerem, 'NotificationCreated') };
    const counts = record(conns.ayla, 'NotificationCountsUpdated');
    const demoApi = svc.client(tokens.demo);
    const sent = await demoApi.post(`/channels/${ids.general}/messages`, { content: `ping <@${ids.ayla}>` });
    expect(sent.status).toBe(200);
    await until(() => messages.ayla.length === 1 && messages.kerem.length === 1 && messages.demo.length === 1 && notes.ayla.length === 1);
    expect(messages.ayla[0]).toMatchObject({ id: sent.data.id, channelId: ids.general, content: `ping <@${ids.ayla}>` });
    expect(notes.ayla[0]).toMatchObject({
      type: 'user_tagged',
      channelId: ids.general,
      messageId: sent.data.id,
      actor: { userId: ids.demo },
    });
    await until(() => counts.length > 0);
    expect(counts.at(-1)).toMatchObject({
      unreadCount: expect.any(Number),
      channelTagCounts: expect.arrayContaining([{ channelId: ids.general, count: expect.any(Number) }]),
    });
    // The moderators' channel is hidden from kerem (he cannot even join it); the outsider is in no shared server.
    await expect(conns.kerem.invoke('JoinChannel', ids.moderators)).rejects.toThrow();
    await demoApi.post(`/channels/${ids.moderators}/messages`, { content: 'mods only' });
    await until(() => messages.ayla.length === 2);
    await settle();
    expect(messages.kerem).toHaveLength(1);
    expect(serverOnlyMessages.map((m) => (m as { id: string }).id)).toEqual([sent.data.id]);
    expect(messages.outsider).toEqual([]);
    expect(notes.kerem).toEqual([]);
  });

  it('each event reaches exactly the connections that joined its group, and personal events every connection', async () => {
    // Four windows of ayla: one that joined nothing, one with Deep Circuit open, one also showing #general,
    // one showing the direct conversation with demo.
    const windows = {
      bare: connect(tokens.ayla),
      server: connect(tokens.ayla),
      channel: connect(tokens.ayla),
      conversation: connect(tokens.ayla),
    };
    const actor = connect(tokens.demo);
    await Promise.all([...Object.values(windows), actor].map((c) => c.start()));
    await windows.server.invoke('JoinServer', ids.deep);
    await windows.channel.invoke('JoinServer', ids.deep);
    await windows.channel.invoke('JoinChannel', ids.general);
    await windows.conversation.invoke('JoinConversation', ids.dm);
    const events = [
      'NewMessage',
      'MessageReactionUpdated',
      'TypingStarted',
      'ServerUpdated',
      'ChannelLayoutChanged',
      'VoiceStateChanged',
      'ConversationMessageCreated',
      'ConversationVoiceStateChanged',
      'NotificationCreated',
      'ConversationUpdated',
      'ServerMuteStateChanged',
      'ServerRemoved',
    ];
    const seen = Object.fromEntries(Object.entries(windows).map(([w, c]) => [w, Object.fromEntries(events.map((e) => [e, record(c, e)]))]));

    const demoApi = svc.client(tokens.demo);
    const sent = await demoApi.post(`/channels/${ids.general}/messages`, { content: 'audience check' });
    await demoApi.put(`/channels/${ids.general}/messages/${sent.data.id}/reactions/me`, { unicodeEmoji: '👋' });
    await actor.invoke('StartTyping', ids.general);
    await demoApi.patch(`/servers/${ids.deep}`, { name: 'Deep Circuit' });
    await demoApi.post(`/servers/${ids.deep}/channels`, { name: 'audience', type: 'text' });
    await demoApi.post(`/channels/${ids.lounge}/voice/join`);
    // Moving to the conversation's call leaves Lounge: a second VoiceStateChanged.
    await demoApi.post(`/conversations/${ids.dm}/voice/join`);
    await demoApi.post(`/conversations/${ids.dm}/voice/leave`);
    await demoApi.post(`/conversations/${ids.dm}/messages`, { content: 'audience check' });
    await demoApi.patch(`/conversations/${ids.group}`, { name: 'Weekend plans' });
    await demoApi.put(`/servers/${ids.deep}/members/${ids.ayla}/mute`, { isMuted: true });
    await demoApi.put(`/servers/${ids.deep}/members/${ids.ayla}/mute`, { isMuted: false });
    const scratch = (await svc.control.post('/servers', { name: 'Scratch', ownerUsername: 'demo', memberIds: [ids.ayla] })).data.server.id;
    await demoApi.delete(`/servers/${scratch}`);

    // [event, bare, server, channel, conversation]
    const expected: [string, number, number, number, number][] = [
      ['NewMessage', 0, 1, 1, 0],
      ['MessageReactionUpdated', 0, 1, 1, 0],
      ['TypingStarted', 0, 0, 1, 0],
      ['ServerUpdated', 0, 1, 1, 0],
      ['ChannelLayoutChanged', 0, 1, 1, 0],
      ['VoiceStateChanged', 0, 2, 2, 0],
      ['ConversationMessageCreated', 0, 0, 0, 1],
      ['ConversationVoiceStateChanged', 0, 0, 0, 2],
      ['NotificationCreated', 1, 1, 1, 1],
      ['ConversationUpdated', 1, 1, 1, 1],
      ['ServerMuteStateChanged', 2, 2, 2, 2],
      ['ServerRemoved', 1, 1, 1, 1],
    ];
    const got = () => expected.map(([event]) => [event, ...Object.keys(windows).map((w) => seen[w][event].length)]);
    await until(() => JSON.stringify(got()) === JSON.stringify(expected), 5000).catch(() => undefined);
    await settle();
    expect(got()).toEqual(expected);
  });

  it('pushes any event to a user through the control interface', async () => {
    const conn = connect(tokens.selin);
    await conn.start();
    const seen = record(conn, 'ServerUpdated');
    const res = await svc.control.post('/hub/push', { username: 'selin', event: 'ServerUpdated', payload: { serverId: 'x' } });
    expect(res.data.delivered).toBe(1);
    await until(() => seen.length === 1);
    expect(seen[0]).toEqual({ serverId: 'x' });
    await conn.stop();
  });
});

describe('connection loss', () => {
  it('reconnects after a close that allows it, and the client rejoins', async () => {
    const conn = connect(tokens.mert, [0, 100, 200]);
    let reconnecting = 0;
    let reconnected = 0;
    conn.onreconnecting(() => reconnecting++);
    conn.onreconnected(() => reconnected++);
    await conn.start();
    const dropped = await svc.control.post('/hub/drop', { username: 'mert', allowReconnect: true });
    expect(dropped.data.dropped).toBe(1);
    await until(() => reconnected === 1);
    expect(reconnecting).toBe(1);
    expect(conn.state).toBe(HubConnectionState.Connected);
    await expect(conn.invoke('Ping')).resolves.toBeNull();
    await conn.stop();
  });

  it('stays closed after a close that forbids reconnecting', async () => {
    const conn = connect(tokens.mert, [0, 100, 200]);
    let reconnecting = 0;
    const closed = new Promise<Error | undefined>((resolve) => conn.onclose((err) => resolve(err)));
    conn.onreconnecting(() => reconnecting++);
    await conn.start();
    await svc.control.post('/hub/drop', { username: 'mert', allowReconnect: false, error: 'Service reset.' });
    const err = await closed;
    expect(err?.message).toContain('Service reset.');
    expect(reconnecting).toBe(0);
    expect(conn.state).toBe(HubConnectionState.Disconnected);
  });

  it('announces presence when a user connects and disconnects', async () => {
    const watcher = connect(tokens.ayla);
    await watcher.start();
    await watcher.invoke('JoinServer', ids.deep);
    const presence = record(watcher, 'PresenceChanged');
    const conn = connect(tokens.demo);
    await conn.start();
    await until(() => presence.some((p: any) => p.userId === ids.demo && p.status === 'online'));
    await conn.stop();
    await until(() => presence.some((p: any) => p.userId === ids.demo && p.status === 'offline'));
    await watcher.stop();
  });
});
