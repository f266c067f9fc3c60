// The voice engine against the local service (grants, leave calls, who the service has in voice) and the
// in-memory room (what the engine did to the room). Web Audio does not exist here: the noise suppression
// graph is replaced by a stand-in that hands back a new track, so that the swap of the published track shows.
import { inspect } from 'node:util';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../core/api/client';
import { VOICE_RESUME_KEY } from '../core/session/storage';
import { preferencesStore, DEFAULT_PREFERENCES } from '../core/preferences/store';
import { useServerStore } from '../core/servers/serverStore';
import type { Channel, Member } from '../core/servers/records';
import { useLocalService, type DemoIds } from '../core/testing/localService';
import { until } from '../core/testing/until';
import { useToastStore } from '../core/toast/toastStore';
import { voiceEngineState } from './engine/state';
import { FakeMediaTrack, MemoryMedia, MemoryPlayback, type MemoryLocalTrack, type MemoryRoom } from './testing/memoryRoom';
import { useVoiceStore } from './voiceStore';

// The service runs in this process; its token signing checks its bytes against the page's Uint8Array, which
// the page environment replaces. The service's own one is put back for this file.
vi.hoisted(() => {
  (globalThis as { Uint8Array: unknown }).Uint8Array = Object.getPrototypeOf(Buffer.prototype).constructor;
});

const suppression = vi.hoisted(() => ({ builds: 0, teardowns: 0, fail: false }));
vi.mock('./noiseSuppression', async () => {
  const { FakeMediaTrack } = await import('./testing/memoryRoom');
  const { preferencesStore } = await import('../core/preferences/store');
  return {
    createNoiseSuppressedStream: async (stream: { getAudioTracks(): unknown[] }) => {
      if (!preferencesStore.getState().noiseSuppressionEnabled || suppression.fail) return stream;
      suppression.builds += 1;
      return new FakeStream([new FakeMediaTrack('audio', 'processed')]);
    },
    teardownNoiseSuppression: () => void (suppression.teardowns += 1),
  };
});

/** Enough of MediaStream for the engine's pipeline here. */
class FakeStream {
  constructor(private readonly tracks: unknown[]) {}
  getAudioTracks() {
    return this.tracks;
  }
  getTracks() {
    return this.tracks;
  }
}
(globalThis as unknown as { MediaStream: unknown }).MediaStream = FakeStream;

const engine = await import('./voiceEngine');

const service = useLocalService('demo');
let ids: DemoIds;
let lounge = '';
let gaming = '';
let owlsCampfire = '';
let media: MemoryMedia;
let uninstall = () => {};

const store = () => useVoiceStore.getState();
const toasts = () => useToastStore.getState().toasts.map((toast) => `${toast.type}: ${toast.message}`);
const room = () => media.room;

async function voiceStateOf(serverId: string): Promise<Record<string, string[]>> {
  const entries = (await api.get(`/servers/${serverId}/voice-state`)).data as { channelId: string; participants: { userId: string }[] }[];
  return Object.fromEntries(entries.map((entry) => [entry.channelId, entry.participants.map((p) => p.userId)]));
}

beforeAll(async () => {
  ids = await service.demoIds();
  const world = await service.world();
  const deep = world.servers.find((s) => s.id === ids.deep)!;
  lounge = deep.channels.find((c) => c.name === 'Lounge')!.id;
  gaming = deep.channels.find((c) => c.name === 'Gaming')!.id;
  owlsCampfire = world.servers.find((s) => s.id === ids.owls)!.channels.find((c) => c.name === 'Campfire')!.id;
});

beforeEach(async () => {
  await service.signInAs('demo');
  const world = await service.world();
  for (const server of world.servers) useServerStore.getState().setChannels(server.id, server.channels as unknown as Channel[]);
  useServerStore.getState().setMembers(ids.deep, [{ userId: ids.demo, isMuted: false } as Member]);
  preferencesStore.setState({ ...DEFAULT_PREFERENCES, localePreference: 'en' });
  useToastStore.getState().reset();
  store().resetAll();
  media = new MemoryMedia(ids.demo, 'Demo Pilot');
  uninstall = engine.startVoiceEngine(media);
  suppression.builds = suppression.teardowns = 0;
  suppression.fail = false;
});

afterEach(async () => {
  await engine.leaveActiveVoiceSession();
  uninstall();
});

afterAll(() => {
  delete (globalThis as { MediaStream?: unknown }).MediaStream;
});

/** What the engine left behind once a session ended. */
function expectNothingLeft(r: MemoryRoom) {
  expect(voiceEngineState.currentRoom).toBeNull();
  expect(voiceEngineState.currentLocalAudioTrack).toBeNull();
  expect(voiceEngineState.currentPublishedAudioTrack).toBeNull();
  expect(voiceEngineState.remoteAudioElements.size).toBe(0);
  expect(voiceEngineState.remoteScreenShareAudioElements.size).toBe(0);
  expect(voiceEngineState.disposeSpeakingMonitor).toBeNull();
  expect(r.listenerCount()).toBe(0);
  for (const capture of media.captures) expect(capture.track.stopped).toBe(true);
  const { channelParticipants, conversationParticipants, ...session } = store();
  expect(session).toMatchObject({ activeScope: null, room: null, participants: [], connecting: false, isMuted: false, isDeafened: false });
  expect(typeof channelParticipants).toBe('object');
  expect(typeof conversationParticipants).toBe('object');
}

describe('joining a voice channel', () => {
  it('connects with the grant, publishes the microphone as asked, lists everyone and records the resume', async () => {
    media.alreadyInRoom.set(ids.ayla, 'Ayla Kaya');
    const join = engine.joinVoiceChannel(lounge);
    expect(store().connecting).toBe(true);
    await join;
    const r = room();
    expect(r.options).toEqual({ dynacast: true, webAudioMix: true });
    expect(r.connectedWith?.url).toMatch(/^ws:\/\/127\.0\.0\.1:\d+/);
    expect(media.captures.map((c) => c.options)).toEqual([
      {
        autoGainControl: false,
        sampleRate: 48000,
        channelCount: 1,
        deviceId: null,
        echoCancellation: true,
        noiseSuppression: false,
        voiceIsolation: false,
      },
    ]);
    expect(r.publishOptions).toEqual([{ dtx: true, name: 'microphone', source: 'microphone', stopMicTrackOnMute: true }]);
    expect(r.localParticipant.microphoneCalls).toEqual([true]);
    expect(store()).toMatchObject({
      activeScope: 'channel',
      activeChannelId: lounge,
      connecting: false,
      isMuted: false,
      canPublishMicrophone: true,
      canShareScreen: true,
    });
    expect(
      store()
        .participants.map((p) => p.userId)
        .sort(),
    ).toEqual([ids.demo, ids.ayla, ids.jonas].sort());
    expect(store().channelParticipants[lounge]).toEqual(store().participants);
    expect(JSON.parse(sessionStorage.getItem(VOICE_RESUME_KEY)!)).toEqual({ scope: 'channel', roomId: lounge, serverId: ids.deep });
    expect((await voiceStateOf(ids.deep))[lounge]).toContain(ids.demo);
    // Ayla was in the media room: her microphone plays, at the default gain.
    expect(voiceEngineState.remoteAudioElements.get(ids.ayla)).toBeInstanceOf(MemoryPlayback);
    expect(r.remotes.get(ids.ayla)!.volumes).toEqual({ microphone: 1, screen_share_audio: 1 });
    expect(engine.voiceEngineOperations.readVoiceResume()).toEqual({ scope: 'channel', roomId: lounge, serverId: ids.deep });
  });

  it('a second click on the same channel, during or after the join, changes nothing', async () => {
    await Promise.all([engine.joinVoiceChannel(lounge), engine.joinVoiceChannel(lounge)]);
    await engine.joinVoiceChannel(lounge);
    expect(media.rooms).toHaveLength(1);
    expect(room().connected).toBe(true);
  });

  it('another channel leaves the first room (leave call sent) before joining; a join asked while another waits runs after it', async () => {
    await engine.joinVoiceChannel(lounge);
    const first = room();
    const both = Promise.all([engine.joinVoiceChannel(gaming), engine.joinVoiceChannel(lounge), engine.joinVoiceChannel(gaming)]);
    await both;
    expect(first.connected).toBe(false);
    expect(first.listenerCount()).toBe(0);
    expect(media.rooms).toHaveLength(2);
    expect(store().activeChannelId).toBe(gaming);
    const state = await voiceStateOf(ids.deep);
    expect(state[gaming]).toContain(ids.demo);
    expect(state[lounge] ?? []).not.toContain(ids.demo);
  });

  it.each([
    ['the media server refuses the token', () => (media.connectFault = () => new Error('401 invalid token')), 'channel'],
    ['the media server is unreachable', () => (media.connectFault = () => new Error('could not establish signal connection')), 'channel'],
    ['a conversation call cannot connect', () => (media.connectFault = () => new Error('websocket closed')), 'conversation'],
  ] as const)('%s: the failure text, the leave call, no resume record, nothing left behind', async (_name, fault, scope) => {
    sessionStorage.setItem(VOICE_RESUME_KEY, JSON.stringify({ scope: 'channel', roomId: lounge, serverId: ids.deep }));
    fault();
    if (scope === 'channel') await engine.joinVoiceChannel(lounge);
    else await engine.joinConversationVoice(ids.dm);
    expect(toasts()).toEqual([
      scope === 'channel' ? 'error: The voice channel could not be joined.' : 'error: The voice chat could not be joined.',
    ]);
    expect(sessionStorage.getItem(VOICE_RESUME_KEY)).toBeNull();
    expectNothingLeft(room());
    if (scope === 'channel')
      await until(() => true).then(async () => expect((await voiceStateOf(ids.deep))[lounge] ?? []).not.toContain(ids.demo));
    else {
      const list = (await api.get(`/conversations/${ids.dm}/voice/participants`)).data as { userId: string }[];
      expect(list.map((p) => p.userId)).not.toContain(ids.demo);
    }
  });

  it('a join the service refuses shows the failure text, makes no room and logs the failure without the session token', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    try {
      await engine.joinVoiceChannel('00000000-0000-0000-0000-000000000000');
      expect(toasts()).toEqual(['error: The voice channel could not be joined.']);
      expect(media.rooms).toHaveLength(0);
      expect(store().connecting).toBe(false);
      const token = localStorage.getItem('accessToken');
      expect(token).toBeTruthy();
      // The request's error carries its headers, the bearer token among them: the log holds what failed only.
      const logged = warn.mock.calls.map((args) => inspect(args, { depth: 8 })).join('\n');
      expect(logged).toContain('[voice] join failed');
      expect(logged).not.toContain(token!);
    } finally {
      warn.mockRestore();
    }
  });

  it('where voice cannot run, joining says why at once and asks the service for nothing', async () => {
    media.unavailable = 'voice.service.browserModeRequired';
    await engine.joinVoiceChannel(lounge);
    expect(toasts()).toEqual([expect.stringMatching(/^error: Voice needs the browser mode on this platform/)]);
    expect(store().connecting).toBe(false);
    expect(media.rooms).toHaveLength(0);
    expect((await voiceStateOf(ids.deep))[lounge] ?? []).not.toContain(ids.demo);
  });

  it.each([
    ['missing', Object.assign(new Error('Requested device not found'), { name: 'NotFoundError' })],
    ['refused', Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' })],
  ])('a %s microphone still joins, listen-only, with its toast and the own card muted', async (_name, fault) => {
    media.captureFault = fault;
    await engine.joinVoiceChannel(lounge);
    expect(room().connected).toBe(true);
    expect(toasts()).toEqual(['info: You joined the voice channel, but the microphone could not be enabled. Check browser permission.']);
    expect(store().isMuted).toBe(true);
    expect(store().participants.find((p) => p.userId === ids.demo)).toMatchObject({ isMuted: true, isSpeaking: false });
    expect(room().publishOptions).toEqual([]);
  });

  it('a backend that loads on first use makes its room only once loaded; a failed load is the join failure', async () => {
    let finish!: (ok: boolean) => void;
    const loaded = new Promise<boolean>((resolve) => (finish = resolve));
    media.load = async () => {
      if (!(await loaded)) throw new Error('the media library could not be fetched');
    };
    const join = engine.joinVoiceChannel(lounge);
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(media.rooms).toHaveLength(0);
    expect(store().connecting).toBe(true);
    finish(true);
    await join;
    expect(room().connected).toBe(true);
    await engine.leaveActiveVoiceSession();

    useToastStore.getState().reset();
    media.load = () => Promise.reject(new Error('the media library could not be fetched'));
    await engine.joinVoiceChannel(gaming);
    expect(toasts()).toEqual(['error: The voice channel could not be joined.']);
    expect(media.rooms).toHaveLength(1);
    expect(store().activeScope).toBeNull();
  });

  it('leaving while the grant is on its way makes no room and tells the service', async () => {
    const join = engine.joinVoiceChannel(gaming);
    await engine.leaveActiveVoiceSession();
    await join;
    expect(media.rooms).toHaveLength(0);
    expect(store().connecting).toBe(false);
    await until(() => true);
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect((await voiceStateOf(ids.deep))[gaming] ?? []).not.toContain(ids.demo);
  });
});

describe('leaving and losing the room', () => {
  it('leave: unpublishes, disconnects, tells the service, removes the resume record, keeps the presence maps', async () => {
    await engine.joinVoiceChannel(lounge);
    const r = room();
    await engine.leaveVoiceChannel();
    expect(r.connected).toBe(false);
    expect(r.localParticipant.trackPublications).toEqual([]);
    expect(sessionStorage.getItem(VOICE_RESUME_KEY)).toBeNull();
    expectNothingLeft(r);
    expect(store().channelParticipants[lounge]).toBeDefined();
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect((await voiceStateOf(ids.deep))[lounge] ?? []).not.toContain(ids.demo);
  });

  it('a room the server drops is cleaned up without the leave call; the resume record stays', async () => {
    await engine.joinVoiceChannel(lounge);
    const r = room();
    r.addRemote(ids.ayla, 'Ayla Kaya');
    r.drop('server shut down');
    await until(() => voiceEngineState.currentLocalAudioTrack === null);
    expectNothingLeft(r);
    expect(engine.voiceEngineOperations.readVoiceResume()).toEqual({ scope: 'channel', roomId: lounge, serverId: ids.deep });
    expect((await voiceStateOf(ids.deep))[lounge]).toContain(ids.demo);
  });
});

describe('the microphone', () => {
  it.each([
    // [what happens, steps, microphone calls after the join's `true`, store muted at the end]
    ['mute, unmute', ['mute', 'mute'], [false, true], false],
    ['deafen turns the microphone off; undeafen back on', ['deafen', 'deafen'], [false, true], false],
    ['muted and deafened: undeafen keeps it off', ['mute', 'deafen', 'deafen'], [false], true],
    ['push-to-talk mode: off until the key is held, off again on release', ['ptt-mode', 'press', 'release'], [false, true, false], true],
    [
      'open mic while the key is held: the held state is cleared, the microphone on',
      ['ptt-mode', 'press', 'open-mode'],
      [false, true],
      false,
    ],
    ['open mic while muted stays off', ['mute', 'ptt-mode', 'press', 'open-mode'], [false], true],
  ] as const)('%s', async (_name, steps, calls, muted) => {
    await engine.joinVoiceChannel(lounge);
    for (const step of steps) {
      if (step === 'mute') await engine.toggleMute();
      if (step === 'deafen') await engine.toggleDeafen();
      if (step === 'press') await engine.setPushToTalkActive(true);
      if (step === 'release') await engine.setPushToTalkActive(false);
      if (step === 'ptt-mode') preferencesStore.getState().setVoiceActivationMode('push-to-talk');
      if (step === 'open-mode') preferencesStore.getState().setVoiceActivationMode('open-mic');
      await voiceEngineState.microphoneEnabledSyncPromise;
    }
    expect(room().localParticipant.microphoneCalls.slice(1)).toEqual(calls);
    expect(store().isMuted).toBe(muted);
    expect(store().participants.find((p) => p.userId === ids.demo)?.isMuted).toBe(muted);
    if (steps.at(-1) === 'open-mode') expect(store().pushToTalkPressed).toBe(false);
  });

  it('a backend that keys the microphone itself gets the push-to-talk shortcut and whether the key alone decides', async () => {
    await engine.joinVoiceChannel(lounge);
    const keys = room().localParticipant.pushToTalkKeys;
    const sync = () => voiceEngineState.microphoneEnabledSyncPromise;
    preferencesStore.getState().setVoiceActivationMode('push-to-talk');
    await sync();
    await engine.toggleMute();
    await engine.toggleMute();
    await engine.toggleDeafen();
    await engine.toggleDeafen();
    // A press changes nothing the backend needs: it saw the key itself.
    await engine.setPushToTalkActive(true);
    preferencesStore.getState().setPushToTalkShortcut('F8');
    await sync();
    preferencesStore.getState().setVoiceActivationMode('open-mic');
    await sync();
    const key = (shortcut: string, allowed: boolean) => ({ shortcut, allowed });
    expect(keys).toEqual([
      key('Alt+Shift+V', true),
      key('Alt+Shift+V', false),
      key('Alt+Shift+V', true),
      key('Alt+Shift+V', false),
      key('Alt+Shift+V', true),
      key('F8', true),
      null,
    ]);
  });

  it('many requests while one switch runs collapse into one more pass with the latest state', async () => {
    await engine.joinVoiceChannel(lounge);
    let release = () => {};
    room().localParticipant.holdMicrophone = new Promise<void>((resolve) => (release = resolve));
    const first = engine.toggleMute();
    for (let i = 0; i < 5; i++) void engine.toggleMute();
    release();
    room().localParticipant.holdMicrophone = null;
    await first;
    await voiceEngineState.microphoneEnabledSyncPromise;
    // Mute (held there), then five more flips: one more pass applies where they ended (unmuted).
    expect(room().localParticipant.microphoneCalls).toEqual([true, false, true]);
    expect(store().isMuted).toBe(false);
  });

  it('server mute: blocks unmuting with its toast; a server mute during the session turns the microphone off', async () => {
    await engine.joinVoiceChannel(lounge);
    useServerStore.getState().updateMemberMute(ids.deep, ids.demo, true);
    await engine.syncServerVoiceMuteState(ids.deep, true);
    expect(toasts()).toEqual(['info: You are server-muted in this server. You can keep listening.']);
    expect(room().localParticipant.microphoneCalls).toEqual([true, false]);
    await engine.toggleMute();
    expect(toasts()[1]).toBe('info: You are server-muted in this server. You can listen, but you cannot turn on the microphone.');
    useServerStore.getState().updateMemberMute(ids.deep, ids.demo, false);
    await engine.syncServerVoiceMuteState(ids.deep, false);
    expect(room().localParticipant.microphoneCalls).toEqual([true, false, true]);
    // A mute in another server changes nothing here.
    await engine.syncServerVoiceMuteState(ids.owls, true);
    expect(room().localParticipant.microphoneCalls).toEqual([true, false, true]);
  });

  it('server-muted before joining: listen-only with its toast; mute answers with the permission text', async () => {
    const ayla = await service.session('ayla');
    const muteDemo = (isMuted: boolean) =>
      fetch(`${service.origin}/api/servers/${ids.owls}/members/${ids.demo}/mute`, {
        method: 'PUT',
        headers: { Authorization: `Bearer ${ayla.accessToken}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ isMuted }),
      });
    expect((await muteDemo(true)).ok).toBe(true);
    try {
      useServerStore.getState().setMembers(ids.owls, [{ userId: ids.demo, isMuted: true } as Member]);
      await engine.joinVoiceChannel(owlsCampfire);
      expect(toasts()).toEqual(['info: You joined the voice channel. You do not have permission to speak in this channel.']);
      expect(store()).toMatchObject({ isMuted: true, canPublishMicrophone: false, canShareScreen: true });
      expect(media.captures).toHaveLength(0);
      await engine.toggleMute();
      expect(toasts()[1]).toBe('info: You are server-muted in this server. You can listen, but you cannot turn on the microphone.');
      useServerStore.getState().setMembers(ids.owls, [{ userId: ids.demo, isMuted: false } as Member]);
      await engine.toggleMute();
      expect(toasts()[2]).toBe('info: You do not have permission to speak in this channel. You can remain in listen-only mode.');
    } finally {
      await muteDemo(false);
    }
  });

  it('noise suppression on and off during a call swaps the published track without a new publication', async () => {
    await engine.joinVoiceChannel(lounge);
    const published = voiceEngineState.currentPublishedAudioTrack!;
    const raw = voiceEngineState.currentLocalAudioTrack!.mediaStreamTrack as unknown as FakeMediaTrack;
    const processed = published.mediaStreamTrack as unknown as FakeMediaTrack;
    expect(processed.label).toBe('processed');
    preferencesStore.getState().setNoiseSuppressionEnabled(false);
    await until(() => voiceEngineState.microphonePipelineRefreshPromise === null && published.mediaStreamTrack === (raw as never));
    expect(processed.readyState).toBe('ended');
    preferencesStore.getState().setNoiseSuppressionEnabled(true);
    await until(
      () =>
        voiceEngineState.microphonePipelineRefreshPromise === null &&
        (published.mediaStreamTrack as never as FakeMediaTrack).label === 'processed',
    );
    expect(room().publishOptions).toHaveLength(1);
    expect(room().localParticipant.trackPublications.filter((p) => p.source === 'microphone')).toHaveLength(1);
    expect(raw.readyState).toBe('live');
  });

  it('a backend that carries media outside the page publishes its own capture, and a pipeline change swaps nothing', async () => {
    media.acceptsPageTracks = false;
    await engine.joinVoiceChannel(lounge);
    const local = voiceEngineState.currentLocalAudioTrack!;
    expect(voiceEngineState.currentPublishedAudioTrack).toBe(local);
    preferencesStore.getState().setNoiseSuppressionEnabled(false);
    await until(() => voiceEngineState.microphonePipelineRefreshPromise === null);
    expect(voiceEngineState.currentPublishedAudioTrack).toBe(local);
    expect((local as MemoryLocalTrack).replaceCalls).toBe(0);
    expect(suppression.builds).toBe(0);
    expect(store().isMuted).toBe(false);
    expect(room().publishOptions).toHaveLength(1);
  });

  it('a graph that cannot be built publishes the raw microphone', async () => {
    suppression.fail = true;
    await engine.joinVoiceChannel(lounge);
    expect(voiceEngineState.currentPublishedAudioTrack!.mediaStreamTrack).toBe(voiceEngineState.currentLocalAudioTrack!.mediaStreamTrack);
    expect(voiceEngineState.currentProcessedAudioTrack).toBeNull();
  });

  it('a failed swap puts the previous track back and ends that refresh', async () => {
    await engine.joinVoiceChannel(lounge);
    const published = voiceEngineState.currentPublishedAudioTrack as unknown as { failReplace: Error | null; mediaStreamTrack: unknown };
    const before = published.mediaStreamTrack;
    published.failReplace = new Error('replace refused');
    preferencesStore.getState().setNoiseSuppressionEnabled(false);
    await until(() => voiceEngineState.microphonePipelineRefreshPromise === null);
    expect(published.mediaStreamTrack).toBe(before);
    expect(voiceEngineState.currentPublishedNoiseSuppressionPreference).toBe(true);
  });
});

describe('the other people', () => {
  it('arrivals, speaking, muting and departures reach the live list and the channel list', async () => {
    await engine.joinVoiceChannel(lounge);
    const r = room();
    r.addRemote(ids.ayla, 'Ayla Kaya');
    expect(store().participants.find((p) => p.userId === ids.ayla)).toMatchObject({ displayName: 'Ayla Kaya', isMuted: false });
    r.speakers([ids.ayla]);
    expect(store().participants.find((p) => p.userId === ids.ayla)?.isSpeaking).toBe(true);
    r.muteRemote(ids.ayla, true);
    expect(store().participants.find((p) => p.userId === ids.ayla)?.isMuted).toBe(true);
    r.removeRemote(ids.ayla);
    expect(store().participants.some((p) => p.userId === ids.ayla)).toBe(false);
    expect(store().channelParticipants[lounge].some((p) => p.userId === ids.ayla)).toBe(false);
    expect(voiceEngineState.remoteAudioElements.has(ids.ayla)).toBe(false);
  });

  it.each([
    // [setting, gain, how]
    ['member volume 150 %', 1.5, () => preferencesStore.getState().setMemberVolume(ids.deep, ids.ayla, 150)],
    ['member volume 200 %', 2, () => preferencesStore.getState().setMemberVolume(ids.deep, ids.ayla, 200)],
    ['member volume 0', 0, () => preferencesStore.getState().setMemberVolume(ids.deep, ids.ayla, 0)],
    ['local mute', 0, () => preferencesStore.getState().setMemberLocallyMuted(ids.deep, ids.ayla, true)],
    [
      'output volume 50 % with member volume 200 %',
      1,
      () => {
        preferencesStore.getState().setMemberVolume(ids.deep, ids.ayla, 200);
        preferencesStore.getState().setOutputVolume(50);
      },
    ],
    ['a volume of another server', 1, () => preferencesStore.getState().setMemberVolume(ids.owls, ids.ayla, 30)],
  ] as const)('%s plays at gain %s, microphone and screen-share audio alike', async (_name, gain, set) => {
    await engine.joinVoiceChannel(lounge);
    room().addRemote(ids.ayla, 'Ayla Kaya');
    set();
    expect(room().remotes.get(ids.ayla)!.volumes).toEqual({ microphone: gain, screen_share_audio: gain });
  });

  it('in a conversation call everyone plays at 100 % whatever the server volumes', async () => {
    preferencesStore.getState().setMemberVolume(ids.deep, ids.ayla, 30);
    await engine.joinConversationVoice(ids.dm);
    room().addRemote(ids.ayla, 'Ayla Kaya');
    expect(room().remotes.get(ids.ayla)!.volumes).toEqual({ microphone: 1, screen_share_audio: 1 });
  });

  it('deafen detaches every remote audio and undeafen attaches it again', async () => {
    await engine.joinVoiceChannel(lounge);
    room().addRemote(ids.ayla, 'Ayla Kaya');
    room().publishRemote(ids.ayla, 'screen_share_audio');
    const micTrack = room().remotes.get(ids.ayla)!.trackPublications[0].track!;
    expect(micTrack.elements.size).toBe(1);
    await engine.toggleDeafen();
    expect(micTrack.elements.size).toBe(0);
    expect(voiceEngineState.remoteAudioElements.size + voiceEngineState.remoteScreenShareAudioElements.size).toBe(0);
    room().addRemote(ids.mert, 'Mert Demir');
    expect(voiceEngineState.remoteAudioElements.size).toBe(0);
    await engine.toggleDeafen();
    expect(micTrack.elements.size).toBe(1);
    expect([...voiceEngineState.remoteAudioElements.keys()].sort()).toEqual([ids.ayla, ids.mert].sort());
    expect(voiceEngineState.remoteScreenShareAudioElements.has(ids.ayla)).toBe(true);
  });

  it('the output device preference goes to the room', async () => {
    preferencesStore.getState().setOutputDeviceId('speakers-2');
    await engine.joinVoiceChannel(lounge);
    expect(room().outputDevice).toBe('speakers-2');
    preferencesStore.getState().setOutputDeviceId(null);
    expect(room().outputDevice).toBeNull();
  });
});

describe('conversation calls', () => {
  it('ping reaches the service; refresh stores who is in the call, and nobody when the fetch fails', async () => {
    const { refreshConversationVoiceParticipants: refresh } = engine.voiceEngineOperations;
    await engine.joinConversationVoice(ids.dm);
    await engine.pingConversationVoice(ids.dm);
    await refresh(ids.dm);
    expect(store().conversationParticipants[ids.dm].map((p) => p.userId)).toEqual([ids.demo]);
    await refresh('00000000-0000-0000-0000-000000000000');
    expect(store().conversationParticipants['00000000-0000-0000-0000-000000000000']).toEqual([]);
    await expect(engine.pingConversationVoice('00000000-0000-0000-0000-000000000000')).rejects.toBeTruthy();
  });
});
