// The voice engine: joins and leaves voice sessions (a server's voice channel or a conversation's call),
// captures and publishes the microphone, plays the other people's audio, and keeps the voice store in step
// with the room. It reaches the media server only through the room interface (room/room.ts). Callers reach
// it as the `VoiceEngine` of core/calls (`voiceEngineOperations`); start-up installs it there and gives it
// its media backend (`startVoiceEngine`).
//
// Microphone pipeline: raw capture → noise suppression graph (when the preference is on) → input gain stage
// (when the gain is not 100 %) → the one microphone publication. A change of the pipeline swaps the
// publication's media track; it never publishes anew.
//
// Serialisation: joins run one at a time (a request while one runs waits, and only the latest waiting request
// runs); microphone on/off and re-publishing each run in a single loop with a pending flag, so that any
// number of requests collapse into one more pass with the latest inputs.
import { api } from '../core/api/client';
import { conversationApi } from '../core/api/modules/conversations';
import type { VoiceJoinGrant } from '../core/api/records';
import { answer } from '../core/api/request';
import { participantFromService, type VoiceParticipant } from '../core/calls/participant';
import { t } from '../core/i18n';
import { preferencesStore, type PreferencesState } from '../core/preferences/store';
import { useServerStore } from '../core/servers/serverStore';
import { useAuthStore } from '../core/session/authStore';
import { toast } from '../core/toast/toastStore';
import { createGainedStream, hasInputGainStage, inputGainFactor, setInputGain, teardownInputGain } from './engine/inputGain';
import {
  desiredMicrophoneEnabled as desiredFrom,
  grantCapabilities,
  grantProblem,
  mapConnectionQuality,
  playbackVolume,
} from './engine/rules';
import { startSpeakingMonitor } from './engine/speakingMonitor';
import { voiceEngineState as state } from './engine/state';
import { installVoiceEngine, type VoiceEngine } from '../core/calls/voiceEngine';
import { refreshConversationVoiceParticipants } from './conversationVoice';
import { createNoiseSuppressedStream, teardownNoiseSuppression } from './noiseSuppression';
import type {
  LocalRoomTrack,
  PushToTalkKey,
  RemoteRoomParticipant,
  RoomParticipant,
  RoomPublication,
  TrackPublishOptions,
  VoiceMedia,
  VoiceRoom,
} from './room/room';
import { restartScreenShare, startScreenShare, stopScreenShare, syncScreenShares } from './screenShare';
import { readVoiceResume, removeVoiceResume, writeVoiceResume } from './voiceResume';
import { useVoiceStore, type VoiceScope } from './voiceStore';
import { warnFailure } from '../core/diagnostics';

const MICROPHONE_PUBLISH: TrackPublishOptions = { dtx: true, name: 'microphone', source: 'microphone', stopMicTrackOnMute: true };

const voice = () => useVoiceStore.getState();
const preferences = () => preferencesStore.getState();

// ---- derived values --------------------------------------------------------------------------------

/** The server whose channel list holds that channel, or null. */
export function serverOfChannel(channelId: string | null): string | null {
  if (!channelId) return null;
  const { channels } = useServerStore.getState();
  for (const [serverId, list] of Object.entries(channels)) {
    if (list?.some((channel) => channel.id === channelId)) return serverId;
  }
  return null;
}

const signedInUser = () => useAuthStore.getState().user;

/** The user is server-muted in the server of the active voice channel (never in a conversation call). */
export function isServerMutedHere(): boolean {
  const serverId = serverOfChannel(voice().activeChannelId);
  const userId = signedInUser()?.id;
  if (!serverId || !userId) return false;
  return useServerStore.getState().members[serverId]?.some((member) => member.userId === userId && member.isMuted) ?? false;
}

function microphoneInputs(pushToTalkPressed: boolean) {
  return {
    deafened: voice().isDeafened,
    manualMute: state.manualMutePreference,
    serverMuted: isServerMutedHere(),
    pushToTalkMode: preferences().voiceActivationMode === 'push-to-talk',
    pushToTalkPressed,
  };
}

export function desiredMicrophoneEnabled(): boolean {
  return desiredFrom(microphoneInputs(state.pushToTalkPressed));
}

/** For a backend that keys the microphone itself: the shortcut, and whether its key alone decides now. */
function pushToTalkKey(): PushToTalkKey | null {
  const { voiceActivationMode, pushToTalkShortcut } = preferences();
  const shortcut = pushToTalkShortcut.trim();
  if (voiceActivationMode !== 'push-to-talk' || shortcut === '' || !state.currentPublishedAudioTrack) return null;
  return { shortcut, allowed: desiredFrom(microphoneInputs(true)) };
}

function participantFromRoom(participant: RoomParticipant): VoiceParticipant {
  const identity = participant.identity;
  const store = voice();
  const lists = [
    store.participants,
    store.activeChannelId ? store.channelParticipants[store.activeChannelId] : undefined,
    store.activeConversationId ? store.conversationParticipants[store.activeConversationId] : undefined,
  ];
  let avatarUrl: string | null = null;
  for (const list of lists) {
    const found = list?.find((entry) => entry.userId === identity);
    if (found) {
      avatarUrl = found.avatarUrl;
      break;
    }
  }
  const me = signedInUser();
  if (!avatarUrl && me?.id === identity) avatarUrl = me.avatarUrl ?? null;
  return {
    userId: identity,
    displayName: participant.name || identity,
    avatarUrl,
    isMuted: !participant.isMicrophoneEnabled,
    isSpeaking: participant.isSpeaking,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

function syncParticipantAudioState(participant: RoomParticipant): void {
  voice().updateParticipant(participant.identity, {
    isMuted: !participant.isMicrophoneEnabled,
    isSpeaking: participant.isSpeaking,
  });
}

/** The user's own record: the microphone off and not speaking. */
function markLocalSilent(room: VoiceRoom): void {
  voice().setMuted(true);
  voice().updateParticipant(room.localParticipant.identity, { isMuted: true, isSpeaking: false });
}

// ---- small helpers ---------------------------------------------------------------------------------

function ignore(step: () => unknown): void {
  try {
    const result = step();
    if (result instanceof Promise) result.catch(() => {});
  } catch {
    /* ignored by design */
  }
}

function stopMediaTrack(track: MediaStreamTrack | null | undefined): void {
  if (track && track.readyState !== 'ended') ignore(() => track.stop());
}

function stopSpeakingMonitor(): void {
  const dispose = state.disposeSpeakingMonitor;
  state.disposeSpeakingMonitor = null;
  if (dispose) ignore(dispose);
}

function removeRoomHandlers(): void {
  const handlers = state.roomHandlers;
  state.roomHandlers = [];
  for (const off of handlers) ignore(off);
}

function requireMedia(): VoiceMedia | null {
  return state.media;
}

// ---- microphone ------------------------------------------------------------------------------------

/** Clears every microphone field at once, then unpublishes (with a room) and stops the tracks. */
async function releaseMicrophone(room: VoiceRoom | null): Promise<void> {
  const published = state.currentPublishedAudioTrack;
  const local = state.currentLocalAudioTrack;
  const processed = state.currentProcessedAudioTrack;
  state.currentPublishedAudioTrack = null;
  state.currentLocalAudioTrack = null;
  state.currentProcessedAudioTrack = null;
  state.currentPublishedNoiseSuppressionPreference = null;
  state.currentPublishedInputGainStage = null;
  state.pendingMicrophonePipelineRefresh = false;
  state.pendingMicrophoneEnabledSync = false;
  state.currentAppliedMicrophoneEnabled = null;
  if (room && published) {
    await room.localParticipant.unpublishTrack(published, true).catch(() => {});
  }
  const publishedMedia = published?.mediaStreamTrack ?? null;
  if (published) {
    ignore(() => published.stop());
    stopMediaTrack(publishedMedia);
  }
  if (processed && processed !== publishedMedia && processed !== local?.mediaStreamTrack) stopMediaTrack(processed);
  if (local) {
    const raw = local.mediaStreamTrack;
    ignore(() => local.stop());
    stopMediaTrack(raw);
  }
}

function resetMicrophoneFlags(): void {
  state.manualMutePreference = false;
  state.pushToTalkPressed = false;
  state.pendingMicrophoneEnabledSync = false;
  state.currentAppliedMicrophoneEnabled = null;
  voice().setManualMutePreference(false);
  voice().setPushToTalkPressed(false);
}

interface ResolvedTrack {
  /** What the publication carries: the raw media track, or the pipeline's output. */
  track: MediaStreamTrack;
  processed: MediaStreamTrack | null;
  gainStage: boolean;
}

/** The media track to publish for the raw microphone under the current preferences. */
async function resolveMicrophoneTrack(raw: MediaStreamTrack, prefs: PreferencesState): Promise<ResolvedTrack> {
  let track = raw;
  if (prefs.noiseSuppressionEnabled) {
    const output = await createNoiseSuppressedStream(new MediaStream([raw]));
    const first = output.getAudioTracks()[0];
    if (first && first !== raw) track = first;
  }
  let gainStage = false;
  if (inputGainFactor(prefs.inputGain) !== 1) {
    const gained = (await createGainedStream(new MediaStream([track]), prefs.inputGain)).getAudioTracks()[0];
    if (gained && gained !== track) {
      track = gained;
      gainStage = true;
    }
  } else {
    teardownInputGain();
  }
  return { track, processed: track === raw ? null : track, gainStage };
}

function publicationMatchesPreferences(): boolean {
  const prefs = preferences();
  return (
    state.currentPublishedNoiseSuppressionPreference === prefs.noiseSuppressionEnabled &&
    state.currentPublishedInputGainStage === (inputGainFactor(prefs.inputGain) !== 1)
  );
}

/**
 * Publishes the microphone, or swaps the media track of its publication. Returns false when there was
 * nothing to publish (no microphone, or not the current room): a refresh is then due.
 */
async function publishMicrophone(room: VoiceRoom): Promise<boolean> {
  const local = state.currentLocalAudioTrack;
  const media = requireMedia();
  if (!local || room !== state.currentRoom || !media) {
    state.pendingMicrophonePipelineRefresh = true;
    return false;
  }
  const prefs = preferences();
  const previousPublished = state.currentPublishedAudioTrack;
  const previousProcessed = state.currentProcessedAudioTrack;
  const previousPreference = state.currentPublishedNoiseSuppressionPreference;
  const previousGainStage = state.currentPublishedInputGainStage;
  const previousMedia = previousPublished?.mediaStreamTrack ?? null;
  const storeMuted = voice().isMuted;
  const raw = local.mediaStreamTrack;

  // A backend whose media runs outside the page publishes its own capture as it is (and processes it itself):
  // there is no page pipeline to build or swap.
  const pagePipeline = !!raw && media.acceptsPageTracks;
  const resolved: ResolvedTrack = pagePipeline
    ? await resolveMicrophoneTrack(raw!, prefs)
    : { track: raw as MediaStreamTrack, processed: null, gainStage: false };
  let replaced = false;
  try {
    if (previousPublished) {
      if (pagePipeline) {
        await previousPublished.replaceTrack(resolved.track);
        replaced = true;
      }
    } else {
      const publication = await room.localParticipant.publishTrack(pagePipeline ? resolved.track : local, MICROPHONE_PUBLISH);
      state.currentPublishedAudioTrack = publication.track;
    }
    state.currentProcessedAudioTrack = resolved.processed;
    state.currentPublishedNoiseSuppressionPreference = prefs.noiseSuppressionEnabled;
    state.currentPublishedInputGainStage = resolved.gainStage;
    if (storeMuted || !desiredMicrophoneEnabled()) {
      await room.localParticipant.setMicrophoneEnabled(false);
      state.currentAppliedMicrophoneEnabled = false;
    }
    if (
      previousProcessed &&
      previousProcessed !== resolved.processed &&
      previousProcessed !== raw &&
      previousProcessed !== resolved.track
    ) {
      stopMediaTrack(previousProcessed);
    }
    if (!resolved.processed) teardownNoiseSuppression();
    if (!resolved.gainStage) teardownInputGain();
    return true;
  } catch (error) {
    state.currentPublishedAudioTrack = previousPublished;
    state.currentProcessedAudioTrack = previousProcessed;
    state.currentPublishedNoiseSuppressionPreference = previousPreference;
    state.currentPublishedInputGainStage = previousGainStage;
    const made = resolved.processed;
    if (made && made !== previousProcessed && made !== raw && made !== previousMedia) stopMediaTrack(made);
    if (replaced && previousPublished && previousMedia) {
      try {
        await previousPublished.replaceTrack(previousMedia);
        if (storeMuted) await room.localParticipant.setMicrophoneEnabled(false);
      } catch {
        /* the repair is best effort */
      }
    }
    throw error;
  }
}

/** Brings the publication in line with the pipeline preferences; one loop at a time. */
export function refreshMicrophonePipeline(): Promise<void> {
  if (!state.currentRoom) return Promise.resolve();
  if (!voice().canPublishMicrophone) {
    state.pendingMicrophonePipelineRefresh = false;
    return Promise.resolve();
  }
  if (!state.currentLocalAudioTrack || !state.currentPublishedAudioTrack) {
    state.pendingMicrophonePipelineRefresh = true;
    return Promise.resolve();
  }
  if (!state.pendingMicrophonePipelineRefresh && publicationMatchesPreferences()) return Promise.resolve();
  if (state.microphonePipelineRefreshPromise) {
    state.pendingMicrophonePipelineRefresh = true;
    return state.microphonePipelineRefreshPromise;
  }
  const loop = (async () => {
    try {
      do {
        const room = state.currentRoom;
        if (!room) break;
        state.pendingMicrophonePipelineRefresh = false;
        if (!(await publishMicrophone(room))) break;
      } while (state.pendingMicrophonePipelineRefresh || !publicationMatchesPreferences());
    } finally {
      state.microphonePipelineRefreshPromise = null;
    }
  })();
  state.microphonePipelineRefreshPromise = loop;
  return loop;
}

async function applyMicrophoneEnabled(room: VoiceRoom, wanted: boolean): Promise<void> {
  const identity = room.localParticipant.identity;
  room.localParticipant.setPushToTalk?.(pushToTalkKey());
  if (!state.currentPublishedAudioTrack) {
    state.currentAppliedMicrophoneEnabled = false;
    markLocalSilent(room);
    return;
  }
  if (wanted === state.currentAppliedMicrophoneEnabled) return;
  await room.localParticipant.setMicrophoneEnabled(wanted);
  state.currentAppliedMicrophoneEnabled = wanted;
  voice().setMuted(!wanted);
  const speaking = voice().participants.find((entry) => entry.userId === identity)?.isSpeaking ?? false;
  voice().updateParticipant(identity, { isMuted: !wanted, isSpeaking: wanted ? speaking : false });
}

/** Applies the desired microphone state to the room; requests while one runs collapse into one more pass. */
export function syncMicrophoneEnabled(): Promise<void> {
  if (!state.currentRoom) return Promise.resolve();
  state.pendingMicrophoneEnabledSync = true;
  if (state.microphoneEnabledSyncPromise) return state.microphoneEnabledSyncPromise;
  const loop = (async () => {
    try {
      while (state.pendingMicrophoneEnabledSync) {
        state.pendingMicrophoneEnabledSync = false;
        const room = state.currentRoom;
        if (!room) break;
        try {
          await applyMicrophoneEnabled(room, desiredMicrophoneEnabled());
        } catch (error) {
          warnFailure('[voice] microphone switch failed', error);
        }
      }
    } finally {
      state.microphoneEnabledSyncPromise = null;
    }
  })();
  state.microphoneEnabledSyncPromise = loop;
  return loop;
}

// ---- remote audio ----------------------------------------------------------------------------------

type AudioKind = 'microphone' | 'screen_share_audio';
const elementsOf = (kind: AudioKind) => (kind === 'microphone' ? state.remoteAudioElements : state.remoteScreenShareAudioElements);

function audioPublications(participant: RemoteRoomParticipant, kind: AudioKind) {
  return participant.trackPublications.filter(
    (publication) => publication.kind === 'audio' && publication.source === kind && publication.track,
  );
}

function attachAudio(participant: RemoteRoomParticipant, kind: AudioKind): void {
  if (voice().isDeafened) return;
  const elements = elementsOf(kind);
  for (const publication of audioPublications(participant, kind)) {
    const element = publication.track!.attach(elements.get(participant.identity));
    element.autoplay = true;
    elements.set(participant.identity, element);
  }
  applyParticipantVolume(participant.identity);
}

function detachAudio(participant: RemoteRoomParticipant, kind: AudioKind): void {
  const elements = elementsOf(kind);
  const element = elements.get(participant.identity);
  for (const publication of audioPublications(participant, kind)) {
    ignore(() => publication.track!.detach(element));
  }
  elements.delete(participant.identity);
  if (kind === 'screen_share_audio' && element) ignore(() => element.remove());
}

function removeAllRemoteAudio(room: VoiceRoom | null): void {
  if (room) {
    for (const participant of room.remoteParticipants) {
      detachAudio(participant, 'microphone');
      detachAudio(participant, 'screen_share_audio');
    }
  }
  for (const elements of [state.remoteAudioElements, state.remoteScreenShareAudioElements]) {
    for (const element of elements.values()) ignore(() => element.remove());
    elements.clear();
  }
}

function volumeOf(userId: string): number {
  const prefs = preferences();
  return playbackVolume({
    serverId: voice().activeScope === 'channel' ? serverOfChannel(voice().activeChannelId) : null,
    userId,
    localMutedUsersByServer: prefs.localMutedUsersByServer,
    memberVolumesByServer: prefs.memberVolumesByServer,
    outputVolume: prefs.outputVolume,
  });
}

function applyParticipantVolume(userId: string): void {
  const participant = state.currentRoom?.remoteParticipants.find((entry) => entry.identity === userId);
  if (!participant) return;
  const gain = volumeOf(userId);
  participant.setVolume(gain, 'microphone');
  participant.setVolume(gain, 'screen_share_audio');
}

function reapplyVolumes(): void {
  for (const elements of [state.remoteAudioElements, state.remoteScreenShareAudioElements]) {
    for (const element of elements.values()) element.autoplay = true;
  }
  for (const participant of state.currentRoom?.remoteParticipants ?? []) applyParticipantVolume(participant.identity);
}

function applyOutputDevice(room: VoiceRoom): void {
  const deviceId = preferences().outputDeviceId;
  if (!deviceId) return;
  room.setOutputDevice(deviceId).catch((error: unknown) => warnFailure('[voice] output device not applied', error));
}

// ---- room events -----------------------------------------------------------------------------------

function isMicrophonePublication(publication: RoomPublication): boolean {
  return publication.kind === 'audio' && publication.source === 'microphone';
}

function registerParticipantEvents(participant: RoomParticipant): void {
  state.roomHandlers.push(
    participant.on('speakingChanged', () => syncParticipantAudioState(participant)),
    participant.on('trackMuted', (publication) => isMicrophonePublication(publication) && syncParticipantAudioState(participant)),
    participant.on('trackUnmuted', (publication) => isMicrophonePublication(publication) && syncParticipantAudioState(participant)),
  );
}

function welcome(room: VoiceRoom, participant: RemoteRoomParticipant): void {
  voice().addParticipant(participantFromRoom(participant));
  registerParticipantEvents(participant);
  syncParticipantAudioState(participant);
  attachAudio(participant, 'microphone');
  attachAudio(participant, 'screen_share_audio');
}

const isShareSource = (source: string) => source === 'screen_share' || source === 'screen_share_audio';

/** Rooms whose connect completed: only those end a session when they disconnect (a failed connect is the join's). */
const connectedRooms = new WeakSet<VoiceRoom>();

function registerRoomEvents(room: VoiceRoom): void {
  const current = () => state.currentRoom === room;
  state.roomHandlers.push(
    room.on('participantConnected', (participant) => {
      if (!current()) return;
      welcome(room, participant);
      syncScreenShares(room);
    }),
    room.on('participantDisconnected', (participant) => {
      if (!current()) return;
      detachAudio(participant, 'microphone');
      detachAudio(participant, 'screen_share_audio');
      voice().removeParticipant(participant.identity);
      syncScreenShares(room);
    }),
    room.on('activeSpeakersChanged', (identities) => {
      if (!current()) return;
      const store = voice();
      const localIdentity = room.localParticipant.identity;
      for (const record of store.participants) {
        // The user's own flag belongs to the local speaking monitor while it runs.
        if (record.userId === localIdentity && state.disposeSpeakingMonitor) continue;
        const speaking = identities.includes(record.userId);
        if (record.isSpeaking !== speaking) voice().updateParticipant(record.userId, { isSpeaking: speaking });
      }
    }),
    room.on(
      'trackMuted',
      (publication, participant) => current() && isMicrophonePublication(publication) && syncParticipantAudioState(participant),
    ),
    room.on(
      'trackUnmuted',
      (publication, participant) => current() && isMicrophonePublication(publication) && syncParticipantAudioState(participant),
    ),
    room.on('localTrackPublished', (publication) => current() && isShareSource(publication.source) && syncScreenShares(room)),
    room.on('localTrackUnpublished', (publication) => current() && isShareSource(publication.source) && syncScreenShares(room)),
    room.on('trackPublished', (publication) => current() && isShareSource(publication.source) && syncScreenShares(room)),
    room.on('trackUnpublished', (publication) => current() && isShareSource(publication.source) && syncScreenShares(room)),
    room.on('trackSubscribed', (track, publication, participant) => {
      if (!current()) return;
      if (track.kind === 'audio' && publication.source === 'microphone') attachAudio(participant, 'microphone');
      if (publication.source === 'screen_share_audio') attachAudio(participant, 'screen_share_audio');
      if (isShareSource(publication.source)) syncScreenShares(room);
    }),
    room.on('trackUnsubscribed', (track, publication, participant) => {
      if (!current()) return;
      const elements = elementsOf(publication.source === 'screen_share_audio' ? 'screen_share_audio' : 'microphone');
      if (track.kind === 'audio' && (publication.source === 'microphone' || publication.source === 'screen_share_audio')) {
        const element = elements.get(participant.identity);
        ignore(() => track.detach(element));
        elements.delete(participant.identity);
        if (publication.source === 'screen_share_audio' && element) ignore(() => element.remove());
      }
      if (isShareSource(publication.source)) syncScreenShares(room);
    }),
    room.on('connectionQualityChanged', (quality, participant) => {
      if (current() && participant.isLocal) voice().setConnectionQuality(mapConnectionQuality(quality));
    }),
    room.on('disconnected', () => {
      if (!current() || !connectedRooms.has(room)) return;
      // The server or the network ended the room: clean up without telling the service; the resume
      // record stays, so a reload rejoins.
      removeRoomHandlers();
      stopSpeakingMonitor();
      removeAllRemoteAudio(room);
      void releaseMicrophone(null);
      teardownNoiseSuppression();
      teardownInputGain();
      resetMicrophoneFlags();
      voice().resetConnection();
      state.currentRoom = null;
    }),
  );
}

// ---- join and leave --------------------------------------------------------------------------------

interface JoinRequest {
  scope: VoiceScope;
  roomId: string;
}

/** Incremented by every leave: a join that sees another value was cancelled while it waited. */
let sessionGeneration = 0;
let runningJoin: JoinRequest | null = null;
let waitingJoin: JoinRequest | null = null;
let joinLoop: Promise<void> | null = null;

const sameRoom = (a: JoinRequest | null, b: JoinRequest) => !!a && a.scope === b.scope && a.roomId === b.roomId;

function leaveCall(scope: VoiceScope, roomId: string): void {
  const request =
    scope === 'channel' ? api.post(`/channels/${encodeURIComponent(roomId)}/voice/leave`) : conversationApi.leaveVoice(roomId);
  void Promise.resolve(request).catch((error: unknown) => warnFailure('[voice] the service was not told of the leave', error));
}

function joinCall(scope: VoiceScope, roomId: string): Promise<VoiceJoinGrant> {
  return scope === 'channel'
    ? answer<VoiceJoinGrant>(api.post(`/channels/${encodeURIComponent(roomId)}/voice/join`))
    : conversationApi.joinVoice(roomId);
}

/**
 * Joins one room at a time: a request for the room being joined shares that join; a request for another
 * room waits for it (the latest waiting request wins) and then leaves it for its own.
 */
function requestJoin(request: JoinRequest): Promise<void> {
  if (joinLoop && sameRoom(runningJoin, request) && !waitingJoin) return joinLoop;
  waitingJoin = request;
  if (joinLoop) return joinLoop;
  const loop = (async () => {
    try {
      while (waitingJoin) {
        const next = waitingJoin;
        waitingJoin = null;
        runningJoin = next;
        await joinVoiceRoom(next);
      }
    } finally {
      runningJoin = null;
      waitingJoin = null;
      joinLoop = null;
    }
  })();
  joinLoop = loop;
  return loop;
}

class JoinCancelled extends Error {}

async function joinVoiceRoom({ scope, roomId }: JoinRequest): Promise<void> {
  const failureText = scope === 'channel' ? 'voice.service.channelJoinFailed' : 'voice.service.conversationJoinFailed';
  const store = voice();
  const activeId = scope === 'channel' ? store.activeChannelId : store.activeConversationId;
  if (store.activeScope === scope && activeId === roomId) return;
  if (state.currentRoom) await leaveActiveVoiceSession();

  const media = requireMedia();
  const unavailable = media ? media.unavailableReason() : 'voice.service.browserModeRequired';
  if (!media || unavailable) {
    warnFailure('[voice] join failed', new Error(`voice is not available here (${unavailable})`));
    toast.error(t(unavailable ?? 'voice.service.browserModeRequired'));
    return;
  }

  const generation = sessionGeneration;
  const cancelled = () => generation !== sessionGeneration;
  let room: VoiceRoom | null = null;
  voice().setConnecting(true);
  voice().setConnectionQuality('unknown');
  // The media library comes while the grant is on its way.
  const loading = media.load?.();
  loading?.catch(() => {});
  try {
    const grant = await joinCall(scope, roomId);
    if (cancelled()) {
      // Left while the grant was on its way: the service counts the user in, so say goodbye.
      leaveCall(scope, roomId);
      return;
    }
    const problem = grantProblem(grant);
    if (problem) throw new Error(problem);
    const capabilities = grantCapabilities(grant, scope);

    await loading;
    if (cancelled()) {
      leaveCall(scope, roomId);
      return;
    }
    room = media.createRoom({ dynacast: true, webAudioMix: true });
    state.currentRoom = room;
    voice().setRoom(room);
    voice().setSessionPublishCapabilities(capabilities);
    if (scope === 'channel') {
      voice().setActiveChannel(roomId);
      voice().setMuted(isServerMutedHere());
    } else {
      voice().setActiveConversation(roomId);
      voice().setMuted(false);
    }
    if (!capabilities.canPublishMicrophone) voice().setMuted(true);
    voice().setParticipants(
      (Array.isArray(grant.participants) ? grant.participants : [])
        .filter((e) => typeof e?.userId === 'string')
        .map(participantFromService),
    );
    registerRoomEvents(room);

    await room.connect(grant.url, grant.token);
    if (state.currentRoom !== room) throw new JoinCancelled();
    connectedRooms.add(room);

    writeVoiceResume({ scope, roomId, serverId: scope === 'channel' ? serverOfChannel(roomId) : null });

    const local = room.localParticipant;
    voice().addParticipant(participantFromRoom(local));
    registerParticipantEvents(local);
    syncParticipantAudioState(local);
    voice().setConnectionQuality(mapConnectionQuality(local.connectionQuality));
    syncScreenShares(room);
    applyOutputDevice(room);

    if (capabilities.canPublishMicrophone) {
      await startMicrophone(room, media);
      if (state.currentRoom !== room) throw new JoinCancelled();
    } else {
      markLocalSilent(room);
      toast.info(t('voice.service.joinNoSpeak'));
    }

    for (const participant of room.remoteParticipants) welcome(room, participant);
    syncScreenShares(room);
  } catch (error) {
    if (error instanceof JoinCancelled || (room && state.currentRoom !== room) || cancelled()) return;
    warnFailure('[voice] join failed', error);
    removeRoomHandlers();
    stopSpeakingMonitor();
    await releaseMicrophone(state.currentRoom);
    if (state.currentRoom) await state.currentRoom.disconnect().catch(() => {});
    teardownNoiseSuppression();
    teardownInputGain();
    resetMicrophoneFlags();
    leaveCall(scope, roomId);
    removeVoiceResume();
    toast.error(t(failureText));
    voice().resetConnection();
    state.currentRoom = null;
  } finally {
    if (!cancelled()) voice().setConnecting(false);
  }
}

/** Captures and publishes the microphone; a failure leaves the session listen-only with a toast. */
async function startMicrophone(room: VoiceRoom, media: VoiceMedia): Promise<void> {
  try {
    const track = await media.createLocalAudioTrack({
      autoGainControl: false,
      sampleRate: 48000,
      channelCount: 1,
      deviceId: preferences().micDeviceId,
      echoCancellation: true,
      noiseSuppression: false,
      voiceIsolation: false,
    });
    if (state.currentRoom !== room) {
      track.stop();
      return;
    }
    state.currentLocalAudioTrack = track;
    await publishMicrophone(room);
    await refreshMicrophonePipeline();
    await syncMicrophoneEnabled();
    syncParticipantAudioState(room.localParticipant);
    startLocalSpeakingMonitor(room, track);
  } catch (error) {
    if (state.currentRoom !== room) return;
    warnFailure('[voice] microphone publish skipped', error);
    await releaseMicrophone(room);
    markLocalSilent(room);
    toast.info(t('voice.service.joinMicFailed'));
  }
}

function startLocalSpeakingMonitor(room: VoiceRoom, track: LocalRoomTrack): void {
  stopSpeakingMonitor();
  const raw = track.mediaStreamTrack;
  if (!raw || typeof MediaStream !== 'function') return;
  const identity = room.localParticipant.identity;
  const own = () => voice().participants.find((entry) => entry.userId === identity);
  state.disposeSpeakingMonitor = startSpeakingMonitor(
    new MediaStream([raw]),
    () => own()?.isMuted ?? true,
    (speaking) => {
      if (own()?.isSpeaking !== speaking) voice().updateParticipant(identity, { isSpeaking: speaking });
    },
  );
}

export function joinVoiceChannel(channelId: string): Promise<void> {
  return requestJoin({ scope: 'channel', roomId: channelId });
}

export function joinConversationVoice(conversationId: string): Promise<void> {
  return requestJoin({ scope: 'conversation', roomId: conversationId });
}

export async function leaveActiveVoiceSession(): Promise<void> {
  const { activeScope, activeChannelId, activeConversationId } = voice();
  sessionGeneration += 1;
  waitingJoin = null;
  stopSpeakingMonitor();
  const room = state.currentRoom;
  if (room) {
    removeRoomHandlers();
    await stopScreenShare(room, true);
    removeAllRemoteAudio(room);
    await releaseMicrophone(room);
    await room.disconnect().catch(() => {});
    state.currentRoom = null;
  } else {
    removeAllRemoteAudio(null);
    await releaseMicrophone(null);
  }
  teardownNoiseSuppression();
  teardownInputGain();
  resetMicrophoneFlags();
  removeVoiceResume();
  if (activeScope === 'channel' && activeChannelId) leaveCall('channel', activeChannelId);
  if (activeScope === 'conversation' && activeConversationId) leaveCall('conversation', activeConversationId);
  voice().resetConnection();
}

export const leaveVoiceChannel = leaveActiveVoiceSession;
export const leaveConversationVoice = leaveActiveVoiceSession;

// ---- controls --------------------------------------------------------------------------------------

export async function toggleMute(): Promise<void> {
  if (!state.currentRoom) return;
  if (isServerMutedHere()) {
    toast.info(t('voice.service.serverMutedBlocked'));
    return;
  }
  if (!voice().canPublishMicrophone) {
    toast.info(t('voice.service.noSpeakPermission'));
    return;
  }
  state.manualMutePreference = !state.manualMutePreference;
  voice().setManualMutePreference(state.manualMutePreference);
  await syncMicrophoneEnabled();
}

export async function setPushToTalkActive(pressed: boolean): Promise<void> {
  state.pushToTalkPressed = pressed;
  voice().setPushToTalkPressed(pressed);
  if (state.currentRoom) await syncMicrophoneEnabled();
}

export async function syncServerVoiceMuteState(serverId: string, isMuted: boolean): Promise<void> {
  if (!state.currentRoom || serverOfChannel(voice().activeChannelId) !== serverId) return;
  if (isMuted) {
    voice().setMuted(true);
    toast.info(t('voice.service.serverMutedStillListening'));
  }
  await syncMicrophoneEnabled();
}

export async function toggleDeafen(): Promise<void> {
  const room = state.currentRoom;
  if (!room) return;
  const deafened = !voice().isDeafened;
  voice().setDeafened(deafened);
  if (deafened) voice().updateParticipant(room.localParticipant.identity, { isSpeaking: false });
  const microphone = syncMicrophoneEnabled();
  for (const participant of room.remoteParticipants) {
    if (deafened) {
      detachAudio(participant, 'microphone');
      detachAudio(participant, 'screen_share_audio');
    } else {
      attachAudio(participant, 'microphone');
      attachAudio(participant, 'screen_share_audio');
    }
  }
  await microphone;
}

// ---- conversation calls ----------------------------------------------------------------------------

export function pingConversationVoice(conversationId: string): Promise<void> {
  return conversationApi.pingVoice(conversationId);
}

// ---- installation ----------------------------------------------------------------------------------

/** The engine as callers see it (core/calls's `VoiceEngine`). */
export const voiceEngineOperations: VoiceEngine<VoiceRoom> = {
  joinVoiceChannel,
  joinConversationVoice,
  leaveActiveVoiceSession,
  leaveVoiceChannel,
  leaveConversationVoice,
  pingConversationVoice,
  refreshConversationVoiceParticipants,
  syncServerVoiceMuteState,
  toggleDeafen,
  toggleMute,
  setPushToTalkActive,
  readVoiceResume,
  startScreenShare,
  stopScreenShare,
  restartScreenShare,
  syncScreenShares,
};

/** A join may follow (a voice channel pointed at or focused): the media backend may get ready (VoiceMedia.prepare). */
export function prepareVoice(): void {
  state.media?.prepare?.();
}

let uninstall: (() => void) | null = null;

/**
 * Gives the engine its media backend and the engine's reactions to preference changes (noise suppression and input
 * gain re-publish, the voice activation mode, volumes, the output device). Returns the function that
 * removes them again.
 */
export function startVoiceEngine(media: VoiceMedia): () => void {
  uninstall?.();
  state.media = media;
  const unsubscribe = preferencesStore.subscribe((next, previous) => {
    const room = state.currentRoom;
    if (next.noiseSuppressionEnabled !== previous.noiseSuppressionEnabled && room) {
      state.pendingMicrophonePipelineRefresh = true;
      void refreshMicrophonePipeline().catch((error: unknown) => warnFailure('[voice] microphone re-publish failed', error));
    }
    if (next.inputGain !== previous.inputGain && room) {
      if ((inputGainFactor(next.inputGain) !== 1) === hasInputGainStage()) setInputGain(next.inputGain);
      else {
        state.pendingMicrophonePipelineRefresh = true;
        void refreshMicrophonePipeline().catch((error: unknown) => warnFailure('[voice] microphone re-publish failed', error));
      }
    }
    if (next.voiceActivationMode !== previous.voiceActivationMode || next.pushToTalkShortcut !== previous.pushToTalkShortcut) {
      if (next.voiceActivationMode !== 'push-to-talk' && state.pushToTalkPressed) {
        state.pushToTalkPressed = false;
        voice().setPushToTalkPressed(false);
      }
      if (room) void syncMicrophoneEnabled();
    }
    if (
      room &&
      (next.localMutedUsersByServer !== previous.localMutedUsersByServer ||
        next.memberVolumesByServer !== previous.memberVolumesByServer ||
        next.outputVolume !== previous.outputVolume)
    ) {
      reapplyVolumes();
    }
    if (room && next.outputDeviceId !== previous.outputDeviceId) {
      room.setOutputDevice(next.outputDeviceId).catch((error: unknown) => warnFailure('[voice] output device not applied', error));
    }
  });
  const done = () => {
    unsubscribe();
    if (state.media === media) state.media = null;
    if (uninstall === done) uninstall = null;
  };
  uninstall = done;
  return done;
}

/**
 * Everything start-up does for voice: the engine with that media backend, installed as core's voice engine
 * over the voice store's presence lists. Returns the function that removes both.
 */
export function installVoice(media: VoiceMedia): () => void {
  const stop = startVoiceEngine(media);
  const uninstall = installVoiceEngine({ engine: voiceEngineOperations, presence: () => useVoiceStore.getState() });
  return () => {
    uninstall();
    stop();
  };
}
