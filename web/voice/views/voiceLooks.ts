// What the voice views show, worked out from the stores without drawing anything: avatar colours, the order
// of people under a voice channel, a stage card's state, the connection badge and where the user is talking.
import type { VoiceParticipant } from '../../core/calls/participant';
import { t } from '../../core/i18n';
import type { ConversationSummary } from '../../core/conversations/records';
import { revealHiddenCharacters } from '../../core/otherText';
import { memberName } from '../../core/servers/memberGroups';
import type { Channel, Member, Server } from '../../core/servers/records';
import { isHttpUrl } from '../../core/urls';
import type { ConnectionQuality, VoiceState } from '../voiceStore';

const VOICE_AVATAR_COLORS = ['#4b8eff', '#5a78c9', '#3f567a', '#6f88c9', '#44629d', '#516ca8'] as const;

/** The background of a voice avatar: a steady colour of the user id from six shades of blue. */
export function voiceAvatarColor(userId: string): string {
  let h = 0;
  // The shift works on 32 bits, the sum and difference in double precision.
  for (let i = 0; i < userId.length; i++) h = userId.charCodeAt(i) + (h << 5) - h;
  return VOICE_AVATAR_COLORS[Math.abs(h) % VOICE_AVATAR_COLORS.length];
}

/**
 * A person's name in the voice views: the member's name in the server when there is a member record, else
 * the name the voice record carries, with hidden and reordering characters written out either way.
 */
export function voiceName(
  member: Pick<Member, 'nickname' | 'displayName'> | null,
  participant: Pick<VoiceParticipant, 'displayName'>,
): string {
  return member ? memberName(member) : revealHiddenCharacters(participant.displayName);
}

/** The picture of a voice avatar: the first of the addresses that is an http(s) one, else none (the initial shows). */
export function voiceAvatarAddress(...addresses: (string | null | undefined)[]): string | null {
  return addresses.find(isHttpUrl) ?? null;
}

/** Whether a person shows as speaking: speaking, not muted, and not muted by the user for themselves. */
export function shownSpeaking(participant: Pick<VoiceParticipant, 'isSpeaking' | 'isMuted'>, locallyMuted: boolean): boolean {
  return participant.isSpeaking && !participant.isMuted && !locallyMuted;
}

const NOBODY: VoiceParticipant[] = [];

/** Who is in a voice channel: the live list in the user's own channel, else what the presence lists know. */
export function channelPeople(
  state: Pick<VoiceState, 'activeChannelId' | 'participants' | 'channelParticipants'>,
  channelId: string,
): VoiceParticipant[] {
  if (state.activeChannelId === channelId) return state.participants;
  return state.channelParticipants[channelId] ?? NOBODY;
}

/**
 * The user ids of a voice channel's people in the order shown: speaking people first, the store order kept
 * otherwise. Outside the user's own channel nobody shows as speaking.
 */
export function orderedPeopleIds(people: readonly VoiceParticipant[], connected: boolean, locallyMuted: readonly string[]): string[] {
  if (!connected) return people.map((person) => person.userId);
  const speaking: string[] = [];
  const rest: string[] = [];
  for (const person of people) (shownSpeaking(person, locallyMuted.includes(person.userId)) ? speaking : rest).push(person.userId);
  return speaking.concat(rest);
}

export type StageStateKey =
  'voice.view.stateSpeaking' | 'voice.view.stateLocallyMuted' | 'voice.view.stateMicOff' | 'voice.view.stateReady';
export type StageNoteKey = 'voice.view.noteOnlyYouMuted' | 'voice.view.noteMicOff' | 'voice.view.noteLineOpen';

export interface StageCardLook {
  speaking: boolean;
  state: StageStateKey;
  note: StageNoteKey;
}

/** A stage card's state and note; only somebody else can be muted for the user alone. */
export function stageCardLook(
  participant: Pick<VoiceParticipant, 'isSpeaking' | 'isMuted'>,
  locallyMuted: boolean,
  isSelf: boolean,
): StageCardLook {
  const localMute = locallyMuted && !isSelf;
  const speaking = shownSpeaking(participant, localMute);
  const state: StageStateKey = speaking
    ? 'voice.view.stateSpeaking'
    : localMute
      ? 'voice.view.stateLocallyMuted'
      : participant.isMuted
        ? 'voice.view.stateMicOff'
        : 'voice.view.stateReady';
  const note: StageNoteKey = localMute
    ? 'voice.view.noteOnlyYouMuted'
    : participant.isMuted
      ? 'voice.view.noteMicOff'
      : 'voice.view.noteLineOpen';
  return { speaking, state, note };
}

// ---- the user panel --------------------------------------------------------------------------------

export const VOICE_BAR_HEIGHTS = [5, 8, 11, 14] as const;

export type VoiceBadgeVariant = 'neutral' | 'online' | 'offline';

export interface VoiceBadgeLook {
  bars: number;
  variant: VoiceBadgeVariant;
  /** The tooltip's key and parameters: fixed texts, the same in every language. */
  tooltip: { key: string; params?: { area: string } };
}

const QUALITY_LOOKS: Record<ConnectionQuality, { bars: number; variant: VoiceBadgeVariant }> = {
  excellent: { bars: 4, variant: 'online' },
  good: { bars: 3, variant: 'online' },
  poor: { bars: 2, variant: 'online' },
  lost: { bars: 4, variant: 'offline' },
  unknown: { bars: 1, variant: 'neutral' },
};

/** The voice connection badge under the user's name. */
export function voiceBadgeLook(state: Pick<VoiceState, 'activeScope' | 'connecting' | 'connectionQuality'>): VoiceBadgeLook {
  if (state.connecting) return { bars: 0, variant: 'neutral', tooltip: { key: 'voice.badge.connecting' } };
  if (state.activeScope === null) return { bars: 0, variant: 'neutral', tooltip: { key: 'voice.badge.idle' } };
  const quality = Object.prototype.hasOwnProperty.call(QUALITY_LOOKS, state.connectionQuality) ? state.connectionQuality : 'unknown';
  const area = t(state.activeScope === 'conversation' ? 'voice.badge.areaCall' : 'voice.badge.areaChannel');
  return { ...QUALITY_LOOKS[quality], tooltip: { key: `voice.badge.${quality}`, params: { area } } };
}

/**
 * Where the user is talking, for the presence button: "server / channel" for a voice channel, the call's
 * label for a conversation; null outside a voice session (or for a channel no loaded server has).
 */
export function voiceLocationLabel(
  voice: Pick<VoiceState, 'activeScope' | 'activeChannelId' | 'activeConversationId'>,
  servers: readonly Server[],
  channels: Readonly<Record<string, readonly Channel[] | undefined>>,
  summaries: Readonly<Record<string, ConversationSummary | undefined>>,
): string | null {
  if (voice.activeScope === 'conversation' && voice.activeConversationId) {
    const summary = summaries[voice.activeConversationId];
    const name = summary?.name?.trim();
    if (name) return name;
    const names = (summary?.members ?? [])
      .slice(0, 3)
      .map((member) => member.displayName)
      .filter(Boolean);
    return names.length > 0 ? names.join(', ') : t('voice.panel.callFallback');
  }
  if (voice.activeScope === 'channel' && voice.activeChannelId) {
    for (const server of servers) {
      const channel = channels[server.id]?.find((entry) => entry.id === voice.activeChannelId && entry.type === 'voice');
      if (channel) return `${server.name} / ${channel.name}`;
    }
  }
  return null;
}
