import { beforeEach, describe, expect, it } from 'vitest';
import { participantFromService } from '../core/calls/participant';
import { useVoiceStore, type VoiceScreenShare } from './voiceStore';

const person = (userId: string, displayName = userId) => participantFromService({ userId, displayName });
const ids = (list: readonly { userId: string }[] | undefined) => (list ?? []).map((p) => p.userId);
const voice = () => useVoiceStore.getState();
const share = (userId: string): VoiceScreenShare => ({
  userId,
  displayName: userId,
  label: 'Window share',
  surfaceLabel: 'Window',
  isLocal: false,
  videoTrack: null,
  audioTrack: null,
});

beforeEach(() => voice().resetAll());

describe('presence lists', () => {
  it('a repeated join moves the person to the end with the new record, never twice', () => {
    voice().upsertChannelParticipant('v1', person('ada'));
    voice().upsertChannelParticipant('v1', person('bo'));
    voice().upsertChannelParticipant('v1', person('ada', 'Ada L.'));
    expect(voice().channelParticipants.v1.map((p) => [p.userId, p.displayName])).toEqual([
      ['bo', 'bo'],
      ['ada', 'Ada L.'],
    ]);
  });

  it('a leave for a channel without a list creates an empty list; snapshots fill every named channel', () => {
    voice().removeChannelParticipant('v9', 'ada');
    expect(voice().channelParticipants.v9).toEqual([]);
    voice().upsertChannelParticipant('other', person('cy'));
    voice().setChannelParticipantsSnapshot(['v1', 'v2'], { v1: [person('ada')] });
    expect(voice().channelParticipants).toMatchObject({ v1: [{ userId: 'ada' }], v2: [], other: [{ userId: 'cy' }] });
  });

  it('stores copies of the records it is given', () => {
    const given = person('ada');
    voice().setConversationParticipantsSnapshot(['c1'], { c1: [given] });
    voice().upsertConversationParticipant('c1', given);
    given.displayName = 'changed outside';
    expect(voice().conversationParticipants.c1[0].displayName).toBe('ada');
  });

  it('a profile change reaches every list and the shares, and only that person', () => {
    voice().setActiveChannel('v1');
    voice().setParticipants([person('ada'), person('bo')]);
    voice().upsertConversationParticipant('c1', person('ada'));
    voice().setScreenShares([share('ada')]);
    voice().updateUserProfile('ada', { displayName: 'Ada L.', avatarUrl: 'a.png' });
    expect(voice().participants.map((p) => p.displayName)).toEqual(['Ada L.', 'bo']);
    expect(voice().channelParticipants.v1[0]).toMatchObject({ displayName: 'Ada L.', avatarUrl: 'a.png' });
    expect(voice().conversationParticipants.c1[0].displayName).toBe('Ada L.');
    expect(voice().screenShares[0].displayName).toBe('Ada L.');
  });
});

describe('the live session', () => {
  it('mirrors live changes into the active scope, creating its list from the live one', () => {
    voice().setParticipants([person('ada'), person('bo')]);
    voice().setActiveConversation('c1');
    expect(voice().activeScope).toBe('conversation');
    voice().updateParticipant('bo', { isSpeaking: true });
    expect(voice().conversationParticipants.c1.map((p) => [p.userId, p.isSpeaking])).toEqual([
      ['ada', false],
      ['bo', true],
    ]);
    voice().addParticipant(person('cy'));
    voice().removeParticipant('ada');
    expect(ids(voice().participants)).toEqual(['bo', 'cy']);
    expect(ids(voice().conversationParticipants.c1)).toEqual(['bo', 'cy']);
    expect(voice().channelParticipants).toEqual({});
  });

  it('an update for somebody not present, or one that repeats the record, changes nothing and tells nobody', () => {
    voice().setActiveChannel('v1');
    voice().setParticipants([person('ada')]);
    const before = voice();
    let told = 0;
    const stop = useVoiceStore.subscribe(() => told++);
    voice().updateParticipant('nobody', { isSpeaking: true });
    // The speaking detector writes the same flag on every frame.
    voice().updateParticipant('ada', { isSpeaking: false, isMuted: false });
    stop();
    expect(voice()).toBe(before);
    expect(told).toBe(0);
    voice().updateParticipant('ada', { isSpeaking: true });
    expect(voice().participants[0].isSpeaking).toBe(true);
    expect(voice().channelParticipants.v1[0].isSpeaking).toBe(true);
  });

  it('the shown share goes when its sharer or stream goes', () => {
    voice().setActiveChannel('v1');
    voice().setParticipants([person('ada'), person('bo')]);
    voice().setScreenShares([share('ada'), share('bo')]);
    voice().setActiveScreenShare('ada');
    voice().setScreenShares([share('bo')]);
    expect(voice().activeScreenShareUserId).toBeNull();
    voice().setActiveScreenShare('bo');
    voice().removeParticipant('bo');
    expect(voice().screenShares).toEqual([]);
    expect(voice().activeScreenShareUserId).toBeNull();
  });

  it('ending a session keeps the presence lists but forgets the capture settings', () => {
    voice().setActiveChannel('v1');
    voice().setParticipants([person('ada')]);
    voice().setScreenSharePreferences({ resolution: '720p', frameRate: 60, includeAudio: true, contentHint: 'motion' });
    voice().resetConnection();
    expect(voice()).toMatchObject({ activeScope: null, participants: [], channelParticipants: { v1: [{ userId: 'ada' }] } });
    expect(voice().screenSharePreferences).toEqual({ resolution: '1080p', frameRate: 30, includeAudio: false, contentHint: 'text' });
    voice().resetAll();
    expect(voice().channelParticipants).toEqual({});
  });
});
