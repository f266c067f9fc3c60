import type { Service, VoiceSession } from '../core/service.ts';
import { mintRoomToken } from '../media/tokens.ts';
import { abs } from './views.ts';
import { toConversation, toServer } from './events.ts';

export function participantsOf(svc: Service, scope: VoiceSession['scope'], roomId: string) {
  const out: { userId: string; displayName: string; avatarUrl: string | null }[] = [];
  for (const [userId, s] of svc.voice) {
    if (s.scope !== scope || s.roomId !== roomId) continue;
    const u = svc.state.users[userId];
    out.push({ userId, displayName: u?.displayName ?? userId, avatarUrl: abs(svc, u?.avatarUrl) });
  }
  return out;
}

function announce(svc: Service, session: VoiceSession, userId: string, action: 'joined' | 'left'): void {
  const u = svc.state.users[userId];
  const base = { action, userId, displayName: u?.displayName ?? userId, avatarUrl: abs(svc, u?.avatarUrl) };
  if (session.scope === 'channel') {
    toServer(svc, session.serverId!, 'VoiceStateChanged', { ...base, channelId: session.roomId, serverId: session.serverId });
  } else {
    const c = svc.state.conversations[session.roomId];
    if (c) toConversation(svc, c, 'ConversationVoiceStateChanged', { ...base, conversationId: session.roomId });
  }
}

/** The media room of a voice session: `channel:<id>` or `conversation:<id>`. */
export const mediaRoomOf = (session: Pick<VoiceSession, 'scope' | 'roomId'>) => `${session.scope}:${session.roomId}`;

function endSession(svc: Service, userId: string): VoiceSession | null {
  const session = svc.voice.get(userId);
  if (!session) return null;
  svc.voice.delete(userId);
  announce(svc, session, userId, 'left');
  return session;
}

/** Ends the user's voice session, if any, and takes them out of its media room. */
export function leaveVoice(svc: Service, userId: string): VoiceSession | null {
  const session = endSession(svc, userId);
  if (session) svc.media?.removeParticipant(mediaRoomOf(session), userId);
  return session;
}

/** Whether the user may enter a media room now: only with a voice session there (else the refusal). */
export function mediaAdmission(svc: Service, room: string, userId: string): string | null {
  const session = svc.voice.get(userId);
  return session && mediaRoomOf(session) === room ? null : 'not in this voice room';
}

/**
 * The media server saw the user leave a room (or drop out of it): the voice session ends too,
 * unless the user is in another room by now.
 */
export function mediaParticipantLeft(svc: Service, room: string, userId: string): void {
  const session = svc.voice.get(userId);
  if (session && mediaRoomOf(session) === room) endSession(svc, userId);
}

/**
 * Puts the user into a room and returns the grant. A session in another room ends here without
 * touching its media room: the client leaves that one itself (also after a moderator's move).
 */
export async function joinVoice(
  svc: Service,
  userId: string,
  scope: VoiceSession['scope'],
  roomId: string,
  serverId: string | null,
  caps: { canPublishMicrophone: boolean; canShareScreen: boolean },
) {
  const current = svc.voice.get(userId);
  const already = current && current.scope === scope && current.roomId === roomId;
  const participants = participantsOf(svc, scope, roomId).filter((p) => p.userId !== userId);
  if (!already) {
    endSession(svc, userId);
    const session: VoiceSession = { scope, roomId, serverId, joinedAt: svc.now() };
    svc.voice.set(userId, session);
    announce(svc, session, userId, 'joined');
  }
  const user = svc.state.users[userId];
  const sources: ('microphone' | 'screen_share' | 'screen_share_audio')[] = [];
  if (caps.canPublishMicrophone) sources.push('microphone');
  if (caps.canShareScreen) sources.push('screen_share', 'screen_share_audio');
  const token = await mintRoomToken(svc.config.livekitApiKey, svc.config.livekitApiSecret, {
    identity: userId,
    name: user?.displayName ?? userId,
    room: mediaRoomOf({ scope, roomId }),
    canPublish: sources.length > 0,
    canPublishSources: sources,
    ttl: '6h',
  });
  return { token, url: svc.config.livekitUrl, participants, ...caps };
}

/** Removes everyone (or one user) from the voice rooms of a server (or one channel of it). */
export function leaveAllVoiceIn(svc: Service, serverId: string, channelId?: string, onlyUserId?: string): void {
  for (const [userId, s] of [...svc.voice]) {
    if (s.scope !== 'channel' || s.serverId !== serverId) continue;
    if (channelId && s.roomId !== channelId) continue;
    if (onlyUserId && userId !== onlyUserId) continue;
    leaveVoice(svc, userId);
  }
}
