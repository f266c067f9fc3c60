import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { preferencesStore } from '../../core/preferences/store';
import { installFakeBridge, type FakeBridge } from '../../desktop/testing/fakeBridge';
import { hostMedia, VOICE_EVENT, type HostParticipant, type HostVoiceEvent } from './hostRoom';
import { answerScreenSource, screenSourcePickerShown, useScreenSourcePicker, type ScreenSource } from '../screenSourcePicker';
import type { RoomEvents, ScreenShareCaptureOptions, VoiceRoom } from './room';

const me = (tracks: HostParticipant['tracks'] = []): HostParticipant => ({
  sid: 'PA_me',
  identity: 'u-me',
  name: 'Me',
  isLocal: true,
  tracks,
  connectionQuality: 'unknown',
  isSpeaking: false,
});
const mic = (sid: string, muted = false) => ({ sid, kind: 'audio' as const, source: 'microphone' as const, muted });
const person = (identity: string, tracks: HostParticipant['tracks']): HostParticipant => ({
  sid: `PA_${identity}`,
  identity,
  name: identity.toUpperCase(),
  isLocal: false,
  tracks,
  connectionQuality: 'good',
  isSpeaking: false,
});

let bridge: FakeBridge;
const send = (event: HostVoiceEvent) => bridge.emit(VOICE_EVENT, event);
const voiceCalls = () => bridge.calls.filter((c) => c.command.startsWith('plugin:voice|')).map((c) => [c.command.slice(13), c.args]);
const settle = () => new Promise((r) => setTimeout(r, 0));

/** Every room event, as [name, identity or detail]. */
function record(room: VoiceRoom): [string, unknown][] {
  const seen: [string, unknown][] = [];
  const names: (keyof RoomEvents)[] = [
    'participantConnected',
    'participantDisconnected',
    'activeSpeakersChanged',
    'trackMuted',
    'trackUnmuted',
    'trackPublished',
    'trackUnpublished',
    'trackSubscribed',
    'trackUnsubscribed',
    'connectionQualityChanged',
    'disconnected',
  ];
  for (const name of names) {
    room.on(name, ((...args: any[]) => {
      const [first, second, third] = args;
      const who = third?.identity ?? second?.identity ?? first?.identity;
      seen.push([name, name === 'activeSpeakersChanged' || name === 'disconnected' || name === 'connectionQualityChanged' ? first : who]);
    }) as never);
  }
  return seen;
}

async function connectedRoom(snapshot = { local: me(), participants: [person('ayla', [mic('TR_a')])] }, early: HostVoiceEvent[] = []) {
  bridge.handle('plugin:voice|connect', async () => {
    for (const event of early) send(event);
    return snapshot;
  });
  const room = hostMedia.createRoom({ dynacast: true, webAudioMix: true });
  await room.connect('ws://127.0.0.1:1', 'token');
  return room;
}

beforeEach(() => {
  bridge = installFakeBridge();
  for (const name of [
    'attach',
    'detach',
    'set_volume',
    'set_noise_suppression',
    'set_microphone_enabled',
    'unpublish_microphone',
    'disconnect',
    'set_output_device',
    'set_push_to_talk',
  ]) {
    bridge.handle(`plugin:voice|${name}`, () => null);
  }
  bridge.handle('plugin:voice|publish_microphone', () => ({ trackSid: 'TR_me' }));
});
afterEach(() => bridge.remove());

describe('the desktop host room', () => {
  it('connects with the grant and starts from the host snapshot; tracks that already arrive are subscribed', async () => {
    const room = await connectedRoom(undefined, [
      { type: 'participant', participant: person('ignored', []) },
      { type: 'trackSubscribed', identity: 'ayla', trackSid: 'TR_a' },
    ]);
    expect(voiceCalls()[0]).toEqual(['connect', { url: 'ws://127.0.0.1:1', token: 'token' }]);
    expect(room.localParticipant.identity).toBe('u-me');
    expect(room.remoteParticipants.map((p) => p.identity)).toEqual(['ayla']);
    const ayla = room.remoteParticipants[0];
    expect(ayla.name).toBe('AYLA');
    expect(ayla.connectionQuality).toBe('good');
    expect(ayla.isMicrophoneEnabled).toBe(true);
    const publication = ayla.getTrackPublication('microphone')!;
    expect(publication.track?.id).toBe('TR_a');
    expect(publication.track?.mediaStreamTrack).toBeNull();
  });

  it('a failed connect rejects with the host text and stops listening', async () => {
    bridge.handle('plugin:voice|connect', () => Promise.reject('Ses sunucusu erişim anahtarını reddetti.'));
    const room = hostMedia.createRoom({ dynacast: true, webAudioMix: true });
    const events = record(room);
    await expect(room.connect('ws://127.0.0.1:1', 'bad')).rejects.toThrow('Ses sunucusu erişim anahtarını reddetti.');
    expect(bridge.listenerCount(VOICE_EVENT)).toBe(0);
    await room.disconnect();
    expect(events).toEqual([]);
    expect(voiceCalls().map(([name]) => name)).toEqual(['connect']);
  });

  it('a newcomer arrives, publishes, is subscribed, mutes and leaves, one object throughout', async () => {
    const room = await connectedRoom();
    const events = record(room);
    send({ type: 'participant', participant: person('jonas', [mic('TR_j')]) });
    const jonas = room.remoteParticipants.find((p) => p.identity === 'jonas')!;
    send({ type: 'trackSubscribed', identity: 'jonas', trackSid: 'TR_j' });
    send({ type: 'participant', participant: person('jonas', [mic('TR_j', true)]) });
    send({ type: 'participant', participant: person('jonas', [mic('TR_j', true)]) });
    expect(jonas.isMicrophoneEnabled).toBe(false);
    expect(room.remoteParticipants.find((p) => p.identity === 'jonas')).toBe(jonas);
    send({ type: 'participantLeft', identity: 'jonas' });
    expect(events).toEqual([
      ['participantConnected', 'jonas'],
      ['trackPublished', 'jonas'],
      ['trackSubscribed', 'jonas'],
      ['trackMuted', 'jonas'],
      ['trackUnsubscribed', 'jonas'],
      ['trackUnpublished', 'jonas'],
      ['participantDisconnected', 'jonas'],
    ]);
    expect(room.remoteParticipants.map((p) => p.identity)).toEqual(['ayla']);
  });

  it('plays a track while at least one playback is attached, and silences it after the last detach', async () => {
    const room = await connectedRoom(undefined, [{ type: 'trackSubscribed', identity: 'ayla', trackSid: 'TR_a' }]);
    const track = room.remoteParticipants[0].getTrackPublication('microphone')!.track!;
    const first = track.attach();
    const again = track.attach(first);
    expect(again).toBe(first);
    const second = track.attach();
    expect(track.detach(first)).toEqual([first]);
    second.remove();
    expect(track.detach()).toEqual([]);
    await settle();
    expect(voiceCalls().slice(1)).toEqual([
      ['attach', { trackSid: 'TR_a' }],
      ['detach', { trackSid: 'TR_a' }],
    ]);
  });

  it('volumes go to the host per person and source, within 0 to 2', async () => {
    const room = await connectedRoom();
    room.remoteParticipants[0].setVolume(2.5, 'microphone');
    room.remoteParticipants[0].setVolume(0, 'screen_share_audio');
    await settle();
    expect(voiceCalls().slice(1)).toEqual([
      ['set_volume', { identity: 'ayla', source: 'microphone', gain: 2 }],
      ['set_volume', { identity: 'ayla', source: 'screen_share_audio', gain: 0 }],
    ]);
  });

  it('speakers from the server and the own speaking reading make one list, the own first', async () => {
    const room = await connectedRoom();
    const events = record(room);
    const ayla = room.remoteParticipants[0];
    const flags: boolean[] = [];
    ayla.on('speakingChanged', (speaking) => flags.push(speaking));
    send({ type: 'speakers', identities: ['ayla', 'u-me'] });
    send({ type: 'localSpeaking', speaking: true });
    send({ type: 'localSpeaking', speaking: true });
    send({ type: 'speakers', identities: [] });
    send({ type: 'quality', identity: 'u-me', quality: 'excellent' });
    expect(events).toEqual([
      ['activeSpeakersChanged', ['ayla']],
      ['activeSpeakersChanged', ['u-me', 'ayla']],
      ['activeSpeakersChanged', ['u-me']],
      ['connectionQualityChanged', 'excellent'],
    ]);
    expect(flags).toEqual([true, false]);
    expect(room.localParticipant.isSpeaking).toBe(true);
  });

  it('publishes the host microphone, mutes it at once, and the server echo repeats nothing', async () => {
    preferencesStore.getState().setNoiseSuppressionEnabled(true);
    const room = await connectedRoom();
    const events = record(room);
    const track = await hostMedia.createLocalAudioTrack({
      deviceId: 'alsa_input.usb',
      autoGainControl: false,
      echoCancellation: true,
      noiseSuppression: false,
      voiceIsolation: false,
      sampleRate: 48000,
      channelCount: 1,
    });
    expect(track.mediaStreamTrack).toBeNull();
    const publication = await room.localParticipant.publishTrack(track, { source: 'microphone', dtx: true, name: 'microphone' });
    expect(publication.trackSid).toBe('TR_me');
    expect(publication.track).toBe(track);
    await room.localParticipant.setMicrophoneEnabled(false);
    // A preference change re-publishes by swapping the track: the host switches RNNoise in place.
    preferencesStore.getState().setNoiseSuppressionEnabled(false);
    await publication.track!.replaceTrack(null as unknown as MediaStreamTrack);
    send({ type: 'participant', participant: me([mic('TR_me', true)]) });
    expect(room.localParticipant.isMicrophoneEnabled).toBe(false);
    send({ type: 'participant', participant: me([mic('TR_me', false)]) });
    expect(events).toEqual([
      ['trackMuted', 'u-me'],
      ['trackUnmuted', 'u-me'],
    ]);
    await room.localParticipant.unpublishTrack(track, true);
    expect(room.localParticipant.getTrackPublication('microphone')).toBeNull();
    expect(
      voiceCalls()
        .slice(1)
        .map(([name, args]) => [name, args]),
    ).toEqual([
      ['publish_microphone', { deviceId: 'alsa_input.usb', muted: false, noiseSuppression: true }],
      ['set_microphone_enabled', { enabled: false }],
      ['set_noise_suppression', { enabled: false }],
      ['unpublish_microphone', {}],
    ]);
    await expect(room.localParticipant.publishTrack({} as MediaStreamTrack, { source: 'microphone' })).rejects.toThrow(/own microphone/);
  });

  it('a lost microphone shows as muted; the server ending the room says disconnected once and drops handlers', async () => {
    const room = await connectedRoom();
    const track = await hostMedia.createLocalAudioTrack({
      deviceId: null,
      autoGainControl: false,
      echoCancellation: true,
      noiseSuppression: false,
      voiceIsolation: false,
      sampleRate: 48000,
      channelCount: 1,
    });
    await room.localParticipant.publishTrack(track, { source: 'microphone' });
    const events = record(room);
    send({ type: 'microphoneLost' });
    send({ type: 'disconnected', reason: 'participant_removed' });
    send({ type: 'disconnected', reason: 'again' });
    send({ type: 'participant', participant: person('late', []) });
    await room.disconnect();
    expect(events).toEqual([
      ['trackMuted', 'u-me'],
      ['disconnected', 'participant_removed'],
    ]);
    expect(bridge.listenerCount(VOICE_EVENT)).toBe(0);
    expect(voiceCalls().map(([name]) => name)).not.toContain('disconnect');
  });

  it('leaving asks the host and ends with one disconnected event', async () => {
    const room = await connectedRoom();
    const events = record(room);
    bridge.handle('plugin:voice|disconnect', () => {
      send({ type: 'disconnected', reason: 'client_initiated' });
      return null;
    });
    await room.disconnect();
    await room.disconnect();
    expect(events).toEqual([['disconnected', 'client_initiated']]);
    expect(voiceCalls().filter(([name]) => name === 'disconnect')).toHaveLength(1);
  });

  it("a screen share's video has its track at once; the host receives it while a view shows it", async () => {
    bridge.handle('plugin:voice|watch_video', () => null);
    bridge.handle('plugin:voice|unwatch_video', () => null);
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    const share = [
      { sid: 'TR_v', kind: 'video' as const, source: 'screen_share' as const, muted: false },
      { sid: 'TR_s', kind: 'audio' as const, source: 'screen_share_audio' as const, muted: false },
    ];
    const room = await connectedRoom({ local: me(), participants: [person('ayla', share)] });
    const events = record(room);
    const video = room.remoteParticipants[0].getTrackPublication('screen_share')!.track!;
    expect(video.id).toBe('TR_v');
    expect(room.remoteParticipants[0].getTrackPublication('screen_share_audio')!.track).toBeNull();
    // Somebody starting a share later: published and subscribed at once, the sound when the host receives it.
    send({
      type: 'participant',
      participant: person(
        'jonas',
        share.map((t) => ({ ...t, sid: `${t.sid}j` })),
      ),
    });
    expect(events).toEqual([
      ['participantConnected', 'jonas'],
      ['trackPublished', 'jonas'],
      ['trackSubscribed', 'jonas'],
      ['trackPublished', 'jonas'],
    ]);
    expect(voiceCalls().slice(1)).toEqual([]);
    const view = video.showVideo!();
    expect(view.element.tagName).toBe('CANVAS');
    view.dispose();
    await settle();
    expect(
      voiceCalls()
        .slice(1)
        .map(([name, args]) => [name, (args as { trackSid: string }).trackSid]),
    ).toEqual([
      ['watch_video', 'TR_v'],
      ['unwatch_video', 'TR_v'],
    ]);
    expect(room.remoteParticipants[0].getTrackPublication('microphone')).toBeNull();
    getContext.mockRestore();
  });

  it('push-to-talk is handed to the host only when the shortcut or what it may do changes', async () => {
    const room = await connectedRoom();
    const local = room.localParticipant;
    for (const key of [
      null,
      { shortcut: 'Alt+Shift+V', allowed: true },
      { shortcut: 'Alt+Shift+V', allowed: true },
      { shortcut: 'Alt+Shift+V', allowed: false },
      null,
    ]) {
      local.setPushToTalk?.(key);
    }
    await settle();
    expect(voiceCalls().filter(([name]) => name === 'set_push_to_talk')).toEqual([
      ['set_push_to_talk', { shortcut: 'Alt+Shift+V', allowed: true }],
      ['set_push_to_talk', { shortcut: 'Alt+Shift+V', allowed: false }],
      ['set_push_to_talk', { shortcut: null, allowed: false }],
    ]);
  });

  it('routes remote audio to the chosen output device', async () => {
    const room = await connectedRoom();
    await room.setOutputDevice('speakers');
    expect(voiceCalls().at(-1)).toEqual(['set_output_device', { deviceId: 'speakers' }]);
  });

  it('asks the host to get ready once, however often voice channels are pointed at', async () => {
    bridge.handle('plugin:voice|prepare', () => null);
    for (let i = 0; i < 3; i++) hostMedia.prepare?.();
    await settle();
    expect(voiceCalls()).toEqual([['prepare', {}]]);
  });
});

describe('screen sharing from the desktop host', () => {
  const capture: ScreenShareCaptureOptions = {
    audio: true,
    systemAudio: 'include',
    resolution: { width: 1600, height: 900, frameRate: 60 },
    contentHint: 'motion',
    surfaceSwitching: 'include',
    selfBrowserSurface: 'exclude',
    video: true,
  };
  const publish = { source: 'screen_share' as const, screenShareEncoding: { maxBitrate: 5_500_000, maxFramerate: 60 } };
  const sources: ScreenSource[] = [
    { id: 'monitor:0', kind: 'monitor', label: '', width: 1920, height: 1080 },
    { id: 'window:42', kind: 'window', label: 'Notes', width: 640, height: 480 },
  ];
  let hidePicker: () => void;

  beforeEach(() => {
    hidePicker = screenSourcePickerShown();
    bridge.handle('plugin:voice|screen_sources', () => ({ system: false, sources }));
    bridge.handle('plugin:voice|start_screen_share', () => ({
      videoTrackSid: 'TR_v',
      audioTrackSid: 'TR_s',
      displaySurface: 'window',
      width: 640,
      height: 480,
    }));
    bridge.handle('plugin:voice|stop_screen_share', () => null);
  });
  afterEach(() => hidePicker());

  function local(room: VoiceRoom) {
    const seen: [string, string][] = [];
    room.on('localTrackPublished', (publication) => seen.push(['published', publication.source]));
    room.on('localTrackUnpublished', (publication) => seen.push(['unpublished', publication.source]));
    return seen;
  }
  const choose = async (id: string | null) => {
    await settle();
    expect(useScreenSourcePicker.getState().sources).toEqual(sources);
    answerScreenSource(id ? sources.find((source) => source.id === id)! : null);
  };

  it("starts with the source the page's picker chose and the preset, and stops as the library does", async () => {
    const room = await connectedRoom();
    const seen = local(room);
    const started = room.localParticipant.setScreenShareEnabled(true, capture, publish);
    await choose('window:42');
    await started;
    expect(voiceCalls().find(([name]) => name === 'start_screen_share')?.[1]).toEqual({
      sourceId: 'window:42',
      width: 1600,
      height: 900,
      frameRate: 60,
      maxBitrate: 5_500_000,
      audio: true,
    });
    const own = room.localParticipant;
    expect(own.isScreenShareEnabled).toBe(true);
    expect(own.getTrackPublication('screen_share')?.track).toMatchObject({ id: 'TR_v', displaySurface: 'window', mediaStreamTrack: null });
    expect(own.getTrackPublication('screen_share_audio')?.trackSid).toBe('TR_s');
    expect(seen).toEqual([
      ['published', 'screen_share'],
      ['published', 'screen_share_audio'],
    ]);
    // The server's record of the own participant with the share's tracks changes nothing.
    send({ type: 'participant', participant: me([{ sid: 'TR_v', kind: 'video', source: 'screen_share', muted: false }]) });
    expect(seen).toHaveLength(2);
    await own.setScreenShareEnabled(true, capture, publish);
    expect(voiceCalls().filter(([name]) => name === 'start_screen_share')).toHaveLength(1);
    await own.setScreenShareEnabled(false);
    expect(own.isScreenShareEnabled).toBe(false);
    expect(seen.slice(2)).toEqual([
      ['unpublished', 'screen_share'],
      ['unpublished', 'screen_share_audio'],
    ]);
    await own.setScreenShareEnabled(false);
    expect(voiceCalls().filter(([name]) => name === 'stop_screen_share')).toHaveLength(1);
  });

  it('a cancelled choice, here or in the desktop picker, is an AbortError and starts nothing', async () => {
    const room = await connectedRoom();
    const here = room.localParticipant.setScreenShareEnabled(true, capture, publish);
    await choose(null);
    await expect(here).rejects.toMatchObject({ name: 'AbortError' });
    expect(voiceCalls().map(([name]) => name)).not.toContain('start_screen_share');

    bridge.handle('plugin:voice|screen_sources', () => ({ system: true, sources: [] }));
    bridge.handle('plugin:voice|start_screen_share', () => ({ cancelled: true }));
    await expect(room.localParticipant.setScreenShareEnabled(true, capture, publish)).rejects.toMatchObject({ name: 'AbortError' });
    expect(voiceCalls().find(([name]) => name === 'start_screen_share')?.[1]).toMatchObject({ sourceId: null });
    bridge.handle('plugin:voice|start_screen_share', () => {
      throw 'Ekran yakalanamadı.';
    });
    await expect(room.localParticipant.setScreenShareEnabled(true, capture, publish)).rejects.toMatchObject({
      name: 'Error',
      message: 'Ekran yakalanamadı.',
    });
    expect(room.localParticipant.isScreenShareEnabled).toBe(false);
  });

  it('with no dialog to ask, the choice is cancelled at once', async () => {
    hidePicker();
    hidePicker = () => undefined;
    const room = await connectedRoom();
    await expect(room.localParticipant.setScreenShareEnabled(true, capture, publish)).rejects.toMatchObject({ name: 'AbortError' });
  });

  it('the host ending the share (the window closed) unpublishes it', async () => {
    const room = await connectedRoom();
    const seen = local(room);
    const started = room.localParticipant.setScreenShareEnabled(true, capture, publish);
    await choose('monitor:0');
    await started;
    send({ type: 'screenShareEnded', reason: 'source_gone' });
    expect(room.localParticipant.isScreenShareEnabled).toBe(false);
    expect(seen.slice(2)).toEqual([
      ['unpublished', 'screen_share'],
      ['unpublished', 'screen_share_audio'],
    ]);
  });
});
