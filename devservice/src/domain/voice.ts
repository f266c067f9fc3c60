import type { Service, VoiceSession } from '../core/service.ts';
import { signJwt } from '../core/jwt.ts';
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

/** Ends the user's voice session, if any. */
export function leaveVoice(svc: Service, userId: string): VoiceSession | null {
  const session = svc.voice.get(userId);
  if (!session) return null;
  svc.voice.delete(userId);
  announce(svc, session, userId, 'left');
  return session;
}

/** Puts the user into a room (leaving any other one) and returns the grant. */
export function joinVoice(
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
    leaveVoice(svc, userId);
    const session: VoiceSession = { scope, roomId, serverId, joinedAt: svc.now() };
    svc.voice.set(userId, session);
    announce(svc, session, userId, 'joined');
  }
  const user = svc.state.users[userId];
  const now = Math.floor(Date.now() / 1000);
  const room = `${scope}:${roomId}`;
  const token = signJwt(
    {
      sub: userId,
      username: user?.username ?? userId,
      iss: svc.config.livekitApiKey,
      name: user?.displayName ?? userId,
      iat: now,
      nbf: now,
      exp: now + 6 * 3600,
      video: { room, roomJoin: true, canPublish: caps.canPublishMicrophone || caps.canShareScreen, canSubscribe: true, canPublishData: true },
    },
    svc.config.livekitApiSecret,
  );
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
