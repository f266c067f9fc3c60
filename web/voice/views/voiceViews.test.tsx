import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { participantFromService, type VoiceParticipant } from '../../core/calls/participant';
import { usePreferencesStore } from '../../core/preferences/store';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { channelRecord, memberRecord, roleRecord, serverRecord } from '../../core/testing/serverRecords';
import { TEST_USER } from '../../core/testing/harness';
import { installVoiceEngine, voiceEngine } from '../../core/calls/voiceEngine';
import { useVoiceStore } from '../voiceStore';
import { canDragVoiceMember, useVoiceMoveStore } from './voiceMove';
import { VoiceChannelPeople } from './VoiceChannelPeople';
import { VoiceStageView } from './VoiceStageView';
import { ShownScreenShare } from './ScreenShareView';
import { UserPanelVoiceControls, VoiceConnectionBadge } from './UserPanelVoice';
import { installAppVoice } from '../testing/installVoice';

const ME = TEST_USER.id;
const person = (userId: string, flags: Partial<VoiceParticipant> = {}): VoiceParticipant => ({
  ...participantFromService({ userId, displayName: `Person ${userId}` }),
  ...flags,
});
const voice = () => useVoiceStore.getState();
const ids25 = [ME, ...Array.from({ length: 24 }, (_, i) => `u${i + 1}`)];

function seedServer() {
  const servers = useServerStore.getState();
  servers.setServers([serverRecord('s1', { name: 'Harbour', ownerId: 'owner' })]);
  servers.setChannels('s1', [
    channelRecord('general', { name: 'general', topic: 'Tide tables' }),
    channelRecord('v1', { name: 'Lounge', type: 'voice' }),
    channelRecord('v2', { name: 'Deck', type: 'voice' }),
  ]);
  servers.setMembers(
    's1',
    ids25.map((id) => memberRecord(id, { displayName: `Person ${id}` })),
  );
}

/** The user in voice channel v1 with 25 people. */
function joinWith25() {
  voice().setActiveChannel('v1');
  voice().setParticipants(ids25.map((id) => person(id)));
}

// Before react-dom loads: it looks for the tracker only once.
const renders = await vi.hoisted(async () => (await import('../../widgets/testing/renderTracker')).installRenderTracker());

/** The rows, cards and lists the tests watch redraw: a person talking should redraw that person only. */
function watchedName(component: string, props: Record<string, unknown>): string | null {
  if (component === 'VoiceCard') return `card:${String(props.userId)}`;
  if (component === 'VoicePerson') return `person:${String(props.userId)}`;
  if (component === 'VoiceChannelPeople') return `people:${String(props.channelId)}`;
  if (component === 'Stage') return 'stage';
  return null;
}

let uninstallVoice = () => {};

beforeEach(() => {
  uninstallVoice = installAppVoice();
  useAuthStore.getState().setAuth({ ...TEST_USER }, 'a', 'r');
  seedServer();
  voice().resetAll();
  renders.start(watchedName);
});

afterEach(() => {
  uninstallVoice();
  cleanup();
  renders.stop();
  usePreferencesStore.setState({ localMutedUsersByServer: {}, memberVolumesByServer: {} });
});

describe("other people's names", () => {
  it('show their hidden and reordering characters written out, in the list and on the stage', () => {
    const spoof = 'Ayla\u202Etxt.exe';
    useServerStore.getState().setMembers('s1', [memberRecord('u1', { displayName: spoof }), memberRecord(ME, { displayName: 'Me' })]);
    voice().setActiveChannel('v1');
    // u2 has no member record here: the name comes from the voice record.
    voice().setParticipants([person(ME), person('u1', { displayName: spoof }), person('u2', { displayName: 'Mert\u200BKaya' })]);
    render(
      <>
        <VoiceChannelPeople serverId="s1" channelId="v1" />
        <VoiceStageView serverId="s1" channelId="v1" />
      </>,
    );
    const names = (selector: string) => [...document.querySelectorAll(selector)].map((element) => element.textContent);
    expect(names('.voice-mini-name')).toEqual(expect.arrayContaining(['Ayla[U+202E]txt.exe', 'Mert[U+200B]Kaya']));
    expect(names('.voice-card-name')).toEqual(expect.arrayContaining(['Ayla[U+202E]txt.exe', 'Mert[U+200B]Kaya']));
    expect(names('.voice-mini-name, .voice-card-name').join('')).not.toMatch(/[\u202E\u200B]/);
  });
});

describe('a person talking in a room of 25', () => {
  it('redraws their own row and card only; the order puts them first', () => {
    joinWith25();
    render(
      <>
        <VoiceChannelPeople serverId="s1" channelId="v1" />
        <VoiceStageView serverId="s1" channelId="v1" />
      </>,
    );
    expect(screen.getAllByRole('listitem').filter((li) => li.classList.contains('voice-card'))).toHaveLength(25);
    renders.clear();

    const started = performance.now();
    act(() => voice().updateParticipant('u7', { isSpeaking: true }));
    const elapsed = performance.now() - started;
    const drawn = renders.drawn();
    expect(drawn).toEqual(['card:u7', 'people:v1', 'person:u7']);
    expect(elapsed).toBeLessThan(200);

    const rows = document.querySelectorAll('.voice-mini-item');
    expect(rows[0].getAttribute('data-user-id')).toBe('u7');
    expect(rows[0].querySelector('.voice-mini-avatar')?.classList.contains('is-speaking')).toBe(true);
    expect(document.querySelector('.voice-card[data-user-id="u7"]')?.classList.contains('is-speaking')).toBe(true);

    // A second talker: the list reorders, and only the two changed people's rows and cards redraw.
    renders.clear();
    act(() => voice().updateParticipant('u3', { isSpeaking: true }));
    expect(renders.drawn()).toEqual(['card:u3', 'people:v1', 'person:u3']);
    expect([...document.querySelectorAll('.voice-mini-item')].slice(0, 2).map((li) => li.getAttribute('data-user-id'))).toEqual([
      'u3',
      'u7',
    ]);

    // The local speaking detector writes the same value every frame: nothing redraws.
    renders.clear();
    act(() => voice().updateParticipant('u3', { isSpeaking: true }));
    expect(renders.drawn()).toEqual([]);
  });

  it('somebody locally muted keeps their place, shows no ring, and their card reads "Locally muted"', () => {
    joinWith25();
    usePreferencesStore.getState().setMemberLocallyMuted('s1', 'u5', true);
    render(
      <>
        <VoiceChannelPeople serverId="s1" channelId="v1" />
        <VoiceStageView serverId="s1" channelId="v1" />
      </>,
    );
    act(() => voice().updateParticipant('u5', { isSpeaking: true }));
    const row = document.querySelector('.voice-mini-item[data-user-id="u5"]');
    expect([...document.querySelectorAll('.voice-mini-item')].indexOf(row as Element)).toBe(ids25.indexOf('u5'));
    expect(row?.querySelector('.is-speaking')).toBeNull();
    expect(within(row as HTMLElement).getByRole('img', { name: 'Locally muted' })).toBeTruthy();
    const card = document.querySelector('.voice-card[data-user-id="u5"]') as HTMLElement;
    expect(card.classList.contains('is-speaking')).toBe(false);
    expect(within(card).getByText('Locally muted')).toBeTruthy();
    expect(within(card).getByText('Only you cannot hear their audio')).toBeTruthy();
  });
});

describe('the people of a voice channel', () => {
  it('hold their order while one of them is dragged, so nobody moves under the pointer', () => {
    joinWith25();
    render(<VoiceChannelPeople serverId="s1" channelId="v1" />);
    const order = () => [...document.querySelectorAll('.voice-mini-item')].map((li) => li.getAttribute('data-user-id'));
    act(() =>
      useVoiceMoveStore
        .getState()
        .setDrag({ userId: 'u2', serverId: 's1', sourceChannelId: 'v1', name: 'u2', at: { x: 0, y: 0 }, targetChannelId: null }),
    );
    act(() => voice().updateParticipant('u9', { isSpeaking: true }));
    expect(order()).toEqual(ids25);
    act(() => voice().removeParticipant('u1'));
    act(() => voice().addParticipant(person('late')));
    expect(order()).toEqual([...ids25.filter((id) => id !== 'u1'), 'late']);
    act(() => useVoiceMoveStore.getState().setDrag(null));
    expect(order()[0]).toBe('u9');
  });

  it('a channel the user is not in lists its people without speaking, mute or stream marks', () => {
    voice().setChannelParticipantsSnapshot(['v2'], { v2: [person('u1', { isSpeaking: true, isMuted: true })] });
    voice().setScreenShares([
      { userId: 'u1', displayName: 'u1', label: '', surfaceLabel: '', isLocal: false, videoTrack: null, audioTrack: null },
    ]);
    render(<VoiceChannelPeople serverId="s1" channelId="v2" />);
    const row = document.querySelector('.voice-mini-item[data-user-id="u1"]') as HTMLElement;
    expect(row.querySelector('.is-speaking')).toBeNull();
    expect(within(row).queryAllByRole('img')).toHaveLength(0);
    expect(within(row).queryByText('LIVE')).toBeNull();
  });

  it('in the own channel: mute and server-mute marks, deafened self, and the live badge toggling the stream', () => {
    joinWith25();
    useServerStore.getState().updateMemberMute('s1', 'u2', true);
    voice().updateParticipant('u1', { isMuted: true });
    voice().setDeafened(true);
    voice().setScreenShares([
      { userId: 'u4', displayName: 'u4', label: '', surfaceLabel: '', isLocal: false, videoTrack: null, audioTrack: null },
    ]);
    render(<VoiceChannelPeople serverId="s1" channelId="v1" />);
    const row = (id: string) => document.querySelector(`.voice-mini-item[data-user-id="${id}"]`) as HTMLElement;
    expect(within(row('u1')).getByRole('img', { name: 'Microphone off' })).toBeTruthy();
    expect(within(row('u2')).getByRole('img', { name: 'Muted on server' }).classList.contains('is-danger')).toBe(true);
    expect(within(row(ME)).getByRole('img', { name: 'Cannot hear audio' })).toBeTruthy();
    const live = within(row('u4')).getByRole('button', { name: /View stream/ });
    fireEvent.click(live);
    expect(voice().activeScreenShareUserId).toBe('u4');
    expect(
      within(row('u4'))
        .getByRole('button', { name: /Hide stream/ })
        .classList.contains('is-active'),
    ).toBe(true);
  });
});

describe('who may be dragged to another voice channel', () => {
  const state = () => useServerStore.getState();
  const withMe = (permissions: string[], myRole = 10) => {
    useServerStore.getState().setServers([serverRecord('s1', { ownerId: 'owner', currentUserPermissions: permissions as never })]);
    useServerStore.getState().setRoles('s1', [roleRecord('high', 10), roleRecord('low', 5), roleRecord('top', 20)]);
    useServerStore
      .getState()
      .setMembers('s1', [
        memberRecord(ME, { roleIds: myRole === 10 ? ['high'] : ['low'] }),
        memberRecord('lower', { roleIds: ['low'] }),
        memberRecord('higher', { roleIds: ['top'] }),
        memberRecord('owner'),
        memberRecord('bot', { isBot: true }),
      ]);
  };

  it.each([
    ['themselves with MoveMembers', ['MoveMembers'], ME, true],
    ['themselves without it', [], ME, false],
    ['a lower member with MoveMembers', ['MoveMembers'], 'lower', true],
    ['a higher member', ['MoveMembers'], 'higher', false],
    ['the owner', ['MoveMembers'], 'owner', false],
    ['a bot', ['MoveMembers'], 'bot', false],
    ['somebody without a member record', ['MoveMembers'], 'stranger', false],
    ['a lower member without the right', [], 'lower', false],
  ])('%s', (_, permissions, target, allowed) => {
    withMe(permissions);
    expect(canDragVoiceMember(state(), 's1', ME, target)).toBe(allowed);
  });

  it('the owner moves anybody but bots', () => {
    withMe([]);
    expect(canDragVoiceMember(state(), 's1', 'owner', 'higher')).toBe(true);
    expect(canDragVoiceMember(state(), 's1', 'owner', 'bot')).toBe(false);
  });
});

describe('the stage and the user panel', () => {
  it('idle: waiting stage with the topic, a join button; connecting disables it', () => {
    render(<VoiceStageView serverId="s1" channelId="v1" />);
    expect(screen.getByText('Waiting stage')).toBeTruthy();
    expect(screen.getByText('Stage is ready')).toBeTruthy();
    expect(screen.getByText('Tide tables')).toBeTruthy();
    act(() => voice().setConnecting(true));
    expect((screen.getByRole('button', { name: 'Connecting...' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('connected alone: live stage, the count, the leave button; leaving selects the text channel', () => {
    voice().setActiveChannel('v1');
    voice().setParticipants([person(ME)]);
    useServerStore.getState().setActiveChannel('v1');
    render(<VoiceStageView serverId="s1" channelId="v1" />);
    expect(screen.getByText('Live stage')).toBeTruthy();
    expect(screen.getByText('1 person is on the same voice line.')).toBeTruthy();
    // The engine's leave is recorded here instead of reaching a service.
    const left: string[] = [];
    const engine = voiceEngine();
    const restore = installVoiceEngine({
      engine: { ...engine, leaveVoiceChannel: async () => void left.push('leave') },
      presence: () => useVoiceStore.getState(),
    });
    try {
      fireEvent.click(screen.getByRole('button', { name: 'Leave channel' }));
    } finally {
      restore();
    }
    expect(useServerStore.getState().activeChannelId).toBe('general');
    expect(left).toEqual(['leave']);
  });

  it('a stream chosen from the list shows in the stream view, waiting for its picture, until the user goes back', () => {
    voice().setActiveChannel('v1');
    voice().setParticipants([person(ME), person('u4')]);
    voice().setScreenShares([
      {
        userId: 'u4',
        displayName: 'Person u4',
        label: 'Window share',
        surfaceLabel: 'Window',
        isLocal: false,
        videoTrack: { mediaStreamTrack: null },
        audioTrack: null,
      },
    ]);
    render(<ShownScreenShare serverId="s1" />);
    expect(screen.queryByText('Person u4 is live')).toBeNull();
    act(() => voice().setActiveScreenShare('u4'));
    expect(screen.getByRole('region', { name: 'Person u4 is live' })).toBeTruthy();
    expect(screen.getByText('Video is being prepared')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Leave stream' }));
    expect(voice().activeScreenShareUserId).toBeNull();
    expect(screen.queryByText('Person u4 is live')).toBeNull();
  });

  it('the panel shows its fixed texts in a channel, without the share button in a call', () => {
    const { rerender } = render(
      <>
        <VoiceConnectionBadge />
        <UserPanelVoiceControls />
      </>,
    );
    expect(screen.getByRole('img', { name: 'Ses sunucusu • bağlı değil' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Mikrofonu kapat' })).toBeNull();
    act(() => {
      voice().setActiveChannel('v1');
      voice().setConnectionQuality('good');
      voice().setMuted(true);
    });
    rerender(
      <>
        <VoiceConnectionBadge />
        <UserPanelVoiceControls />
      </>,
    );
    expect(screen.getByRole('img', { name: 'Ses sunucusu • iyi' }).querySelectorAll('.profile-ping-bar.is-active')).toHaveLength(3);
    expect(screen.getByRole('button', { name: 'Mikrofonu aç' }).classList.contains('is-active')).toBe(true);
    expect(screen.getByRole('button', { name: 'Sesi kapat' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Ses kanalından ayrıl' })).toBeTruthy();
    const share = screen.getByRole('button', { name: 'Ekran paylaşımı' }) as HTMLButtonElement;
    expect([share.disabled, share.title]).toEqual([true, 'Bu kanalda yayın açma iznin yok']);
    act(() => voice().setActiveConversation('c1'));
    expect(screen.queryByRole('button', { name: 'Ekran paylaşımı' })).toBeNull();
    expect(screen.getByRole('img', { name: 'Sesli sohbet • iyi' })).toBeTruthy();
  });
});
