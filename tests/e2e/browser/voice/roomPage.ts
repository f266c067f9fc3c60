// A bare page around the unmodified livekit-client, bundled for the media stand-in's browser test.
// It joins the way the voice engine does (dynacast, the microphone options) and
// exposes a few operations and readings to the test on `window.voiceTest`.
import {
  LocalVideoTrack,
  Room,
  RoomEvent,
  Track,
  createLocalAudioTrack,
  type RemoteTrack,
  type RemoteTrackPublication,
} from 'livekit-client';

export interface TrackReading {
  source: string;
  kind: string;
  muted: boolean;
  subscribed: boolean;
}

export interface InboundReading {
  source: string;
  kind: string;
  packetsReceived: number;
  audioLevel: number;
  totalAudioEnergy: number;
  framesDecoded: number;
  frameWidth: number;
}

const log: string[] = [];
let room: Room | null = null;
const playback = new Map<string, HTMLMediaElement>();
const videos = new Map<string, HTMLVideoElement>();

function sourceName(publication: RemoteTrackPublication): string {
  return String(publication.source);
}

async function join(url: string, token: string): Promise<void> {
  // The voice engine mixes through Web Audio; Chromium measures a receiver's audio level
  // (inbound-rtp audioLevel, totalAudioEnergy) only when it plays out through a media element.
  room = new Room({ dynacast: true, webAudioMix: false });
  room
    .on(RoomEvent.ParticipantConnected, (p) => log.push(`connected ${p.identity}`))
    .on(RoomEvent.ParticipantDisconnected, (p) => log.push(`disconnected ${p.identity}`))
    .on(RoomEvent.TrackMuted, (pub, p) => log.push(`muted ${p.identity} ${pub.source}`))
    .on(RoomEvent.TrackUnmuted, (pub, p) => log.push(`unmuted ${p.identity} ${pub.source}`))
    .on(RoomEvent.TrackSubscribed, (track: RemoteTrack, pub, p) => {
      log.push(`subscribed ${p.identity} ${pub.source}`);
      if (track.kind === Track.Kind.Audio) playback.set(pub.trackSid, track.attach());
    })
    .on(RoomEvent.TrackUnsubscribed, (track: RemoteTrack, pub, p) => {
      log.push(`unsubscribed ${p.identity} ${pub.source}`);
      track.detach();
      playback.delete(pub.trackSid);
      videos.get(pub.trackSid)?.remove();
      videos.delete(pub.trackSid);
    })
    .on(RoomEvent.ActiveSpeakersChanged, (speakers) => log.push(`speakers ${speakers.map((s) => s.identity).join(',')}`))
    .on(RoomEvent.Disconnected, (reason) => log.push(`room disconnected ${reason ?? ''}`));
  await room.connect(url, token);
  await room.startAudio();
}

function current(): Room {
  if (!room) throw new Error('not joined');
  return room;
}

async function publishMicrophone(): Promise<void> {
  const track = await createLocalAudioTrack({
    autoGainControl: false,
    sampleRate: 48000,
    channelCount: 1,
    echoCancellation: true,
    noiseSuppression: false,
    voiceIsolation: false,
  });
  await current().localParticipant.publishTrack(track.mediaStreamTrack, {
    dtx: true,
    name: 'microphone',
    source: Track.Source.Microphone,
    stopMicTrackOnMute: true,
  });
}

/**
 * A display stream drawn on a canvas, with a tone as its sound: headless Chromium has no screen
 * to pick. Published as the screen-share and screen-share audio sources, as a shared tab would be.
 * `simulcast` false sends the full size alone (else the library adds a smaller layer).
 */
async function shareScreen({ width = 1280, height = 720, simulcast = true } = {}): Promise<void> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d')!;
  let frame = 0;
  const draw = () => {
    frame += 1;
    ctx.fillStyle = `hsl(${(frame * 3) % 360} 60% 40%)`;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = '#fff';
    ctx.font = '64px sans-serif';
    ctx.fillText(`frame ${frame}`, 80, 200);
  };
  draw();
  setInterval(draw, 33);
  const [video] = canvas.captureStream(30).getVideoTracks();
  const track = new LocalVideoTrack(video, undefined, true);
  await current().localParticipant.publishTrack(track, {
    source: Track.Source.ScreenShare,
    screenShareEncoding: { maxBitrate: 5_000_000, maxFramerate: 30 },
    simulcast,
  });
  const audio = new AudioContext();
  const tone = audio.createOscillator();
  const sink = audio.createMediaStreamDestination();
  tone.connect(sink);
  tone.start();
  await current().localParticipant.publishTrack(sink.stream.getAudioTracks()[0], {
    source: Track.Source.ScreenShareAudio,
    dtx: false,
  });
}

async function stopScreenShare(): Promise<void> {
  for (const source of [Track.Source.ScreenShare, Track.Source.ScreenShareAudio]) {
    const pub = current().localParticipant.getTrackPublication(source);
    if (pub?.track) await current().localParticipant.unpublishTrack(pub.track, true);
  }
}

export interface RemoteReading {
  speaking: boolean;
  tracks: TrackReading[];
}

function remote(): Record<string, RemoteReading> {
  const out: Record<string, RemoteReading> = {};
  for (const p of current().remoteParticipants.values()) {
    out[p.identity] = {
      speaking: p.isSpeaking,
      tracks: [...p.trackPublications.values()].map((pub) => ({
        source: sourceName(pub),
        kind: pub.kind,
        muted: pub.isMuted,
        subscribed: pub.isSubscribed,
      })),
    };
  }
  return out;
}

async function inbound(identity: string): Promise<InboundReading[]> {
  const p = current().remoteParticipants.get(identity);
  if (!p) return [];
  const readings: InboundReading[] = [];
  for (const pub of p.trackPublications.values()) {
    const receiver = pub.track?.receiver;
    if (!receiver) continue;
    const report = await receiver.getStats();
    report.forEach((s) => {
      if (s.type !== 'inbound-rtp') return;
      readings.push({
        source: sourceName(pub),
        kind: s.kind,
        packetsReceived: s.packetsReceived ?? 0,
        audioLevel: s.audioLevel ?? 0,
        totalAudioEnergy: s.totalAudioEnergy ?? 0,
        framesDecoded: s.framesDecoded ?? 0,
        frameWidth: s.frameWidth ?? 0,
      });
    });
  }
  return readings;
}

/**
 * The mean colour of the middle of `identity`'s screen share as Chromium decodes and draws it, or null
 * before a frame has been drawn.
 */
async function screenShareColour(identity: string): Promise<{ r: number; g: number; b: number; width: number; height: number } | null> {
  const publication = current().remoteParticipants.get(identity)?.getTrackPublication(Track.Source.ScreenShare);
  const track = publication?.track;
  if (!publication || !track) return null;
  let video = videos.get(publication.trackSid);
  if (!video) {
    video = track.attach() as HTMLVideoElement;
    video.muted = true;
    document.body.append(video);
    videos.set(publication.trackSid, video);
  }
  await video.play().catch(() => undefined);
  if (video.videoWidth === 0) return null;
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  ctx.drawImage(video, 0, 0);
  const size = 32;
  const pixels = ctx.getImageData(Math.floor(canvas.width / 2 - size / 2), Math.floor(canvas.height / 2 - size / 2), size, size).data;
  let [r, g, b] = [0, 0, 0];
  for (let i = 0; i < pixels.length; i += 4) [r, g, b] = [r + pixels[i], g + pixels[i + 1], b + pixels[i + 2]];
  const n = pixels.length / 4;
  return { r: Math.round(r / n), g: Math.round(g / n), b: Math.round(b / n), width: video.videoWidth, height: video.videoHeight };
}

let beeper: { context: AudioContext; gain: GainNode } | null = null;

/**
 * Publishes a 1 kHz tone as the microphone, silent until `beep` (for timing what the other side hears: the
 * onset of each beep is sharp).
 */
async function publishBeeper(): Promise<void> {
  const context = new AudioContext({ sampleRate: 48000 });
  const tone = context.createOscillator();
  tone.frequency.value = 1000;
  const gain = context.createGain();
  gain.gain.value = 0;
  const sink = context.createMediaStreamDestination();
  tone.connect(gain).connect(sink);
  tone.start();
  await context.resume();
  beeper = { context, gain };
  await current().localParticipant.publishTrack(sink.stream.getAudioTracks()[0], {
    dtx: false,
    name: 'microphone',
    source: Track.Source.Microphone,
  });
}

/** Sounds the beeper for `ms`; answers the wall-clock time (ms) its sound starts. */
function beep(ms: number): number {
  if (!beeper) throw new Error('no beeper published');
  const { context, gain } = beeper;
  const at = context.currentTime + 0.02;
  gain.gain.setValueAtTime(0.8, at);
  gain.gain.setValueAtTime(0, at + ms / 1000);
  return performance.timeOrigin + performance.now() + 20;
}

async function setMicrophoneMuted(muted: boolean): Promise<void> {
  await current().localParticipant.setMicrophoneEnabled(!muted);
}

async function leave(): Promise<void> {
  await current().disconnect();
}

Object.assign(window, {
  voiceTest: {
    join,
    publishMicrophone,
    publishBeeper,
    beep,
    shareScreen,
    stopScreenShare,
    setMicrophoneMuted,
    leave,
    remote,
    inbound,
    screenShareColour,
    log,
  },
});
