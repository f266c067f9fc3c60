import { describe, expect, it } from 'vitest';
import { participantFromService, type VoiceParticipant } from '../../core/calls/participant';
import { t } from '../../core/i18n';
import type { ConversationSummary } from '../../core/conversations/records';
import type { Channel, Server } from '../../core/servers/records';
import { channelPeople, orderedPeopleIds, stageCardLook, voiceAvatarColor, voiceBadgeLook, voiceLocationLabel } from './voiceLooks';

const person = (userId: string, flags: Partial<VoiceParticipant> = {}): VoiceParticipant => ({
  ...participantFromService({ userId }),
  ...flags,
});

describe('voiceAvatarColor', () => {
  // Worked out by hand from the rule: h = c + (h << 5) − h over the UTF-16 code units, entry |h| mod 6.
  it.each([
    ['', '#4b8eff'], // 0
    ['a', '#5a78c9'], // 97
    ['ab', '#6f88c9'], // 98 + 3104 − 97 = 3105
    ['user-1', '#6f88c9'], // −836031825
    // The sum leaves the 32-bit range (−11510150356); a hash truncated at every step would pick '#3f567a'.
    ['f1c2a7e0-9b3d-4c55-8e21-7a0d9c4b6f13', '#44629d'],
    ['0123456789abcdef', '#3f567a'], // 4580411048, where the 32-bit hash gives '#44629d'
  ])('%j', (id, colour) => expect(voiceAvatarColor(id)).toBe(colour));
});

describe('people under a voice channel', () => {
  const people = [
    person('a'),
    person('b', { isSpeaking: true }),
    person('c', { isSpeaking: true, isMuted: true }),
    person('d', { isSpeaking: true }),
  ];

  it('speaking people come first, the store order kept otherwise', () => {
    expect(orderedPeopleIds(people, true, [])).toEqual(['b', 'd', 'a', 'c']);
  });

  it('a locally muted talker keeps their place', () => {
    expect(orderedPeopleIds(people, true, ['b'])).toEqual(['d', 'a', 'b', 'c']);
  });

  it('a channel the user is not in shows nobody speaking, in store order', () => {
    expect(orderedPeopleIds(people, false, [])).toEqual(['a', 'b', 'c', 'd']);
  });

  it('the own channel lists the live participants, others their presence list, unknown ones nobody', () => {
    const live = [person('me')];
    const state = { activeChannelId: 'v1', participants: live, channelParticipants: { v1: [person('stale')], v2: [person('x')] } };
    expect(channelPeople(state, 'v1')).toBe(live);
    expect(channelPeople(state, 'v2').map((p) => p.userId)).toEqual(['x']);
    expect(channelPeople(state, 'v3')).toEqual([]);
  });
});

describe('stage cards', () => {
  it.each([
    ['speaking', person('x', { isSpeaking: true }), false, false, true, 'voice.view.stateSpeaking', 'voice.view.noteLineOpen'],
    [
      'speaking but muted',
      person('x', { isSpeaking: true, isMuted: true }),
      false,
      false,
      false,
      'voice.view.stateMicOff',
      'voice.view.noteMicOff',
    ],
    [
      'speaking but locally muted',
      person('x', { isSpeaking: true }),
      true,
      false,
      false,
      'voice.view.stateLocallyMuted',
      'voice.view.noteOnlyYouMuted',
    ],
    [
      'muted and locally muted',
      person('x', { isMuted: true }),
      true,
      false,
      false,
      'voice.view.stateLocallyMuted',
      'voice.view.noteOnlyYouMuted',
    ],
    ['ready', person('x'), false, false, false, 'voice.view.stateReady', 'voice.view.noteLineOpen'],
    [
      'the user cannot be locally muted',
      person('x', { isSpeaking: true }),
      true,
      true,
      true,
      'voice.view.stateSpeaking',
      'voice.view.noteLineOpen',
    ],
  ])('%s', (_, participant, localMute, self, speaking, state, note) => {
    expect(stageCardLook(participant, localMute, self)).toEqual({ speaking, state, note });
  });
});

describe('voice connection badge', () => {
  it.each([
    [{ activeScope: null, connecting: false, connectionQuality: 'unknown' }, 0, 'neutral', 'Ses sunucusu • bağlı değil'],
    [{ activeScope: null, connecting: true, connectionQuality: 'unknown' }, 0, 'neutral', 'Ses sunucusu • bağlanıyor'],
    [{ activeScope: 'channel', connecting: true, connectionQuality: 'good' }, 0, 'neutral', 'Ses sunucusu • bağlanıyor'],
    [{ activeScope: 'channel', connecting: false, connectionQuality: 'excellent' }, 4, 'online', 'Ses sunucusu • çok iyi'],
    [{ activeScope: 'channel', connecting: false, connectionQuality: 'good' }, 3, 'online', 'Ses sunucusu • iyi'],
    [{ activeScope: 'channel', connecting: false, connectionQuality: 'poor' }, 2, 'online', 'Ses sunucusu • zayıf'],
    [{ activeScope: 'channel', connecting: false, connectionQuality: 'lost' }, 4, 'offline', 'Ses sunucusu • bağlantı koptu'],
    [{ activeScope: 'channel', connecting: false, connectionQuality: 'unknown' }, 1, 'neutral', 'Ses sunucusu • ölçülüyor'],
    [{ activeScope: 'conversation', connecting: false, connectionQuality: 'good' }, 3, 'online', 'Sesli sohbet • iyi'],
  ] as const)('%j', (state, bars, variant, tooltip) => {
    const look = voiceBadgeLook(state);
    expect({ bars: look.bars, variant: look.variant, tooltip: t(look.tooltip.key, look.tooltip.params) }).toEqual({
      bars,
      variant,
      tooltip,
    });
  });
});

describe('voiceLocationLabel', () => {
  const server = (id: string, name: string) => ({ id, name }) as Server;
  const voiceChannel = (id: string, name: string, type: 'voice' | 'text' = 'voice') => ({ id, name, type }) as Channel;
  const summary = (id: string, name: string | null, members: string[]) =>
    ({
      id,
      name,
      type: 'group',
      members: members.map((displayName, i) => ({ userId: `u${i}`, displayName })),
    }) as unknown as ConversationSummary;
  const servers = [server('s1', 'Harbour'), server('s2', 'Reef')];
  const channels = { s1: [voiceChannel('t', 'general', 'text')], s2: [voiceChannel('v', 'Lounge')] };
  const summaries = {
    named: summary('named', '  Night crew ', ['A']),
    unnamed: summary('unnamed', ' ', ['Ada', 'Bo', 'Cy', 'Di']),
    empty: summary('empty', null, []),
  };
  const at = (voice: Parameters<typeof voiceLocationLabel>[0]) => voiceLocationLabel(voice, servers, channels, summaries);

  it.each([
    [{ activeScope: 'channel', activeChannelId: 'v', activeConversationId: null }, 'Reef / Lounge'],
    [{ activeScope: 'channel', activeChannelId: 't', activeConversationId: null }, null],
    [{ activeScope: 'channel', activeChannelId: 'gone', activeConversationId: null }, null],
    [{ activeScope: 'conversation', activeChannelId: null, activeConversationId: 'named' }, 'Night crew'],
    [{ activeScope: 'conversation', activeChannelId: null, activeConversationId: 'unnamed' }, 'Ada, Bo, Cy'],
    [{ activeScope: 'conversation', activeChannelId: null, activeConversationId: 'empty' }, 'Sesli sohbet'],
    [{ activeScope: 'conversation', activeChannelId: null, activeConversationId: 'missing' }, 'Sesli sohbet'],
    [{ activeScope: null, activeChannelId: null, activeConversationId: null }, null],
  ] as const)('%j', (voice, label) => expect(at(voice)).toBe(label));
});
