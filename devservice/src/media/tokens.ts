import { AccessToken, TokenVerifier } from 'livekit-server-sdk';

/** What a room token lets its holder do. */
export interface RoomGrant {
  identity: string;
  name: string;
  room: string;
  canPublish: boolean;
  canSubscribe: boolean;
  canPublishData: boolean;
  /** Sources the holder may publish ("microphone", "screen_share", ...); empty means every source. */
  canPublishSources: string[];
}

export interface MintOptions {
  identity: string;
  name: string;
  room: string;
  canPublish: boolean;
  canSubscribe?: boolean;
  /** Sources the holder may publish; absent: every source. */
  canPublishSources?: ('camera' | 'microphone' | 'screen_share' | 'screen_share_audio')[];
  /** Lifetime in seconds, or a time span such as "6h". */
  ttl: number | string;
}

const SOURCE_NUMBERS = { camera: 1, microphone: 2, screen_share: 3, screen_share_audio: 4 } as const;

/** Signs a room token the way the hosted service does (HS256, `iss` = API key, `sub` = identity). */
export async function mintRoomToken(apiKey: string, apiSecret: string, options: MintOptions): Promise<string> {
  const token = new AccessToken(apiKey, apiSecret, { identity: options.identity, name: options.name, ttl: options.ttl });
  token.addGrant({
    room: options.room,
    roomJoin: true,
    canPublish: options.canPublish,
    canSubscribe: options.canSubscribe ?? true,
    canPublishData: true,
    // The SDK takes the protocol's numeric sources and writes their names into the token.
    ...(options.canPublishSources ? { canPublishSources: options.canPublishSources.map((s) => SOURCE_NUMBERS[s]) as never } : {}),
  });
  return token.toJwt();
}

export class TokenRefused extends Error {}

/** Checks signature, issuer, expiry and the room grant; throws `TokenRefused` with the reason. */
export async function verifyRoomToken(apiKey: string, apiSecret: string, token: string): Promise<RoomGrant> {
  let claims;
  try {
    claims = await new TokenVerifier(apiKey, apiSecret).verify(token, 0);
  } catch (err) {
    throw new TokenRefused(`invalid token: ${(err as Error).message}`);
  }
  const video = claims.video;
  const identity = typeof claims.sub === 'string' ? claims.sub : '';
  if (!video?.roomJoin || !video.room) throw new TokenRefused('token has no room join grant');
  if (!identity) throw new TokenRefused('token has no identity');
  return {
    identity,
    name: typeof claims.name === 'string' ? claims.name : identity,
    room: video.room,
    canPublish: video.canPublish ?? true,
    canSubscribe: video.canSubscribe ?? true,
    canPublishData: video.canPublishData ?? true,
    canPublishSources: ((video.canPublishSources ?? []) as unknown[]).map(String),
  };
}
