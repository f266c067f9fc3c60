import { describe, expect, it } from 'vitest';
import {
  desiredMicrophoneEnabled,
  grantCapabilities,
  grantProblem,
  mapConnectionQuality,
  playbackVolume,
  type MicrophoneInputs,
} from './rules';
import { rootMeanSquare } from './speakingMonitor';
import { inputGainFactor } from './inputGain';

const OPEN: MicrophoneInputs = { deafened: false, manualMute: false, serverMuted: false, pushToTalkMode: false, pushToTalkPressed: false };

describe('desired microphone state', () => {
  it.each([
    ['open mic', {}, true],
    ['deafened', { deafened: true }, false],
    ['muted by the user', { manualMute: true }, false],
    ['server-muted', { serverMuted: true }, false],
    ['push-to-talk, key up', { pushToTalkMode: true }, false],
    ['push-to-talk, key held', { pushToTalkMode: true, pushToTalkPressed: true }, true],
    ['push-to-talk held but deafened', { pushToTalkMode: true, pushToTalkPressed: true, deafened: true }, false],
    ['push-to-talk held but muted', { pushToTalkMode: true, pushToTalkPressed: true, manualMute: true }, false],
    ['push-to-talk held but server-muted', { pushToTalkMode: true, pushToTalkPressed: true, serverMuted: true }, false],
    ['open mic ignores a held key', { pushToTalkPressed: true }, true],
  ] as const)('%s → %s', (_name, inputs, expected) => {
    expect(desiredMicrophoneEnabled({ ...OPEN, ...inputs })).toBe(expected);
  });
});

describe('playback volume', () => {
  const base = { serverId: 's1', userId: 'u1', localMutedUsersByServer: {}, memberVolumesByServer: {}, outputVolume: 100 };
  it.each([
    ['default in a server', {}, 1],
    ['conversation call ignores server volumes', { serverId: null, memberVolumesByServer: { s1: { u1: 30 } } }, 1],
    ['member volume 150', { memberVolumesByServer: { s1: { u1: 150 } } }, 1.5],
    ['member volume 200 is the top', { memberVolumesByServer: { s1: { u1: 200 } } }, 2],
    ['member volume above 200 is held at 200', { memberVolumesByServer: { s1: { u1: 500 } } }, 2],
    ['member volume 0', { memberVolumesByServer: { s1: { u1: 0 } } }, 0],
    ['negative member volume is silence', { memberVolumesByServer: { s1: { u1: -20 } } }, 0],
    ['member volume that is not a number is 100', { memberVolumesByServer: { s1: { u1: Number.NaN } } }, 1],
    ['local mute wins over volume', { localMutedUsersByServer: { s1: ['u1'] }, memberVolumesByServer: { s1: { u1: 200 } } }, 0],
    ['local mute of another user', { localMutedUsersByServer: { s1: ['u2'] } }, 1],
    ['local mute in another server', { localMutedUsersByServer: { s2: ['u1'] } }, 1],
    ['output volume scales', { outputVolume: 50, memberVolumesByServer: { s1: { u1: 150 } } }, 0.75],
    ['output volume in a call', { serverId: null, outputVolume: 25 }, 0.25],
    ['output volume 0 silences', { outputVolume: 0 }, 0],
  ] as const)('%s → %s', (_name, inputs, gain) => {
    expect(playbackVolume({ ...base, ...inputs })).toBeCloseTo(gain, 10);
  });
});

describe('what a grant allows and whether it can be used', () => {
  it.each([
    ['channel, both absent', {}, 'channel', { canPublishMicrophone: true, canShareScreen: true }],
    ['conversation, both absent', {}, 'conversation', { canPublishMicrophone: true, canShareScreen: false }],
    ['channel without sharing', { canShareScreen: false }, 'channel', { canPublishMicrophone: true, canShareScreen: false }],
    ['conversation with sharing', { canShareScreen: true }, 'conversation', { canPublishMicrophone: true, canShareScreen: true }],
    ['no speaking', { canPublishMicrophone: false }, 'channel', { canPublishMicrophone: false, canShareScreen: true }],
  ] as const)('%s', (_name, grant, scope, expected) => {
    expect(grantCapabilities(grant, scope)).toEqual(expected);
  });

  it.each([
    [{ url: 'ws://127.0.0.1:7880', token: 'abc' }, null],
    [{ url: 'wss://media.localhost', token: 'abc' }, null],
    [{ url: 'https://media.localhost/rtc', token: 'abc' }, null],
    [{ url: 'ws://127.0.0.1:7880', token: '' }, 'the grant has no token'],
    [{ url: 'ws://127.0.0.1:7880', token: '   ' }, 'the grant has no token'],
    [{ url: 'ws://127.0.0.1:7880' }, 'the grant has no token'],
    [{ token: 'abc' }, 'the grant has no room address'],
    [{ url: 'not an address', token: 'abc' }, 'the room address of the grant is not an address'],
    [{ url: 'javascript:alert(1)', token: 'abc' }, 'the room address uses javascript:'],
    [{ url: 'file:///etc/passwd', token: 'abc' }, 'the room address uses file:'],
    [null, 'the join answer is not a grant'],
    ['grant', 'the join answer is not a grant'],
  ])('%j → %s', (grant, problem) => {
    expect(grantProblem(grant)).toBe(problem);
  });
});

describe('small measures', () => {
  it.each([
    ['excellent', 'excellent'],
    ['good', 'good'],
    ['poor', 'poor'],
    ['lost', 'lost'],
    ['unknown', 'unknown'],
    ['something new', 'unknown'],
    [null, 'unknown'],
  ] as const)('connection quality %s → %s', (quality, mapped) => {
    expect(mapConnectionQuality(quality)).toBe(mapped);
  });

  it.each([
    [new Float32Array(512), 0],
    [new Float32Array(512).fill(0.5), 0.5],
    [Float32Array.from({ length: 512 }, (_, i) => (i % 2 ? 0.1 : -0.1)), 0.1],
    [new Float32Array(0), 0],
  ])('root mean square of %#', (samples, rms) => {
    expect(rootMeanSquare(samples)).toBeCloseTo(rms, 6);
  });

  it.each([
    [100, 1],
    [0, 0],
    [150, 1.5],
    [200, 2],
    [350, 2],
    [-5, 0],
    [Number.NaN, 1],
  ])('input gain %s %% → %s', (percent, factor) => {
    expect(inputGainFactor(percent)).toBe(factor);
  });
});
