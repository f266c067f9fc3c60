import { randomBytes } from 'node:crypto';
import type { IncomingMessage } from 'node:http';
import { uuidFromCounter, secretToken } from './ids.ts';
import { signJwt, verifyJwt } from './jwt.ts';
import { platformBanned, unauthorized } from './errors.ts';
import { bearerToken } from './bearer.ts';
import { idleHub, type EventHub } from './realtime.ts';
import { emptyState, removeObjectFile, saveObjects, saveStateFile, type Member, type State, type User } from './state.ts';

export interface ServiceConfig {
  control: boolean;
  dataFile: string | null;
  downloadsDir: string | null;
  accessTokenSeconds: number;
  refreshTokenSeconds: number;
  handoffSeconds: number;
  /** Largest file the storage endpoint accepts. */
  uploadLimitBytes: number;
  uploadPolicySeconds: number;
  hubPingMs: number;
  /**
   * Address handed out in voice grants. Empty: the media stand-in starts beside the service and its
   * address is used.
   */
  livekitUrl: string;
  livekitApiKey: string;
  /** Signs and verifies room tokens. */
  livekitApiSecret: string;
  jwtSecret: Buffer;
}

/** What the service's logic needs from the media server of the voice rooms. */
export interface MediaRooms {
  /** Removes an identity from a room, telling its client; false when it was not there. */
  removeParticipant(room: string, identity: string): boolean;
}

export interface VoiceSession {
  scope: 'channel' | 'conversation';
  roomId: string;
  serverId: string | null;
  joinedAt: string;
}

export function defaultConfig(overrides: Partial<ServiceConfig> = {}): ServiceConfig {
  const envSecret = process.env.VESMARO_DEVSERVICE_JWT_SECRET;
  return {
    control: false,
    dataFile: null,
    downloadsDir: null,
    accessTokenSeconds: 15 * 60,
    refreshTokenSeconds: 30 * 24 * 3600,
    handoffSeconds: 120,
    uploadLimitBytes: 25 * 1024 * 1024,
    uploadPolicySeconds: 15 * 60,
    hubPingMs: 10_000,
    livekitUrl: process.env.VESMARO_DEVSERVICE_LIVEKIT_URL ?? '',
    livekitApiKey: 'devkey',
    livekitApiSecret: process.env.VESMARO_DEVSERVICE_LIVEKIT_SECRET || randomBytes(32).toString('base64url'),
    jwtSecret: envSecret ? Buffer.from(envSecret, 'utf8') : randomBytes(32),
    ...overrides,
  };
}

export class Service {
  state: State = emptyState();
  origin = '';
  hub: EventHub = idleHub;
  /** Access tokens carry the generation they were issued in; expiring tokens starts a new one. */
  tokenGeneration = 0;
  /** Hand-off codes live only in memory: they are short-lived by design. */
  handoffCodes = new Map<string, { userId: string; expiresAt: number }>();
  objects = new Map<string, Buffer>();
  /** The storage endpoint answers 404 (no bucket) while this is false. */
  storageReady = true;
  /** Who is in which voice room; rooms are not kept across restarts. */
  voice = new Map<string, VoiceSession>();
  /** The media server of the voice rooms, when this process runs one (installed at start-up). */
  media: MediaRooms | null = null;
  private persistTimer: NodeJS.Timeout | null = null;
  /** Object keys already written beside the data file. */
  writtenObjects = new Set<string>();

  constructor(readonly config: ServiceConfig) {}

  nextId(): string {
    this.state.counter += 1;
    return uuidFromCounter('vesmaro', this.state.counter);
  }

  now(): string {
    return new Date().toISOString();
  }

  member(serverId: string, userId: string): Member | undefined {
    return this.state.members[`${serverId}:${userId}`];
  }

  user(userId: string): User | undefined {
    return this.state.users[userId];
  }

  /** An access token of one sign-in (`sessionId`), refused once that sign-in is revoked. */
  issueAccessToken(user: User, sessionId: string): string {
    const iat = Math.floor(Date.now() / 1000);
    return signJwt(
      {
        sub: user.id,
        username: user.username,
        iat,
        exp: iat + this.config.accessTokenSeconds,
        gen: this.tokenGeneration,
        sid: sessionId,
        jti: secretToken(9),
      },
      this.config.jwtSecret,
    );
  }

  /** A refresh token of the family `sessionId`: a rotation hands the family on. */
  issueRefreshToken(userId: string, sessionId: string): string {
    const token = secretToken(32);
    this.state.refreshTokens[token] = {
      userId,
      sessionId,
      expiresAt: new Date(Date.now() + this.config.refreshTokenSeconds * 1000).toISOString(),
    };
    return token;
  }

  /**
   * Ends the sign-in of a refresh token: every refresh token of its family is dropped and the access tokens
   * issued to it are refused from now on. False when the token is unknown.
   */
  revokeRefreshToken(token: string): boolean {
    const entry = this.state.refreshTokens[token];
    if (!entry) return false;
    const family = entry.sessionId;
    const now = Date.now();
    for (const [other, value] of Object.entries(this.state.refreshTokens)) {
      const ended = other === token || (family !== undefined && value.sessionId === family);
      if (ended || (value.spent && Date.parse(value.expiresAt) <= now)) delete this.state.refreshTokens[other];
    }
    if (family !== undefined) {
      for (const [id, until] of Object.entries(this.state.revokedSessions))
        if (Date.parse(until) <= now) delete this.state.revokedSessions[id];
      this.state.revokedSessions[family] = new Date(now + this.config.accessTokenSeconds * 1000).toISOString();
    }
    this.persist();
    return true;
  }

  /** The user behind a bearer token, or null. */
  userFromToken(token: string | null | undefined): User | null {
    if (!token) return null;
    const claims = verifyJwt(token, this.config.jwtSecret);
    if (!claims || claims.gen !== this.tokenGeneration) return null;
    if (typeof claims.sid === 'string' && this.state.revokedSessions[claims.sid]) return null;
    return this.state.users[claims.sub] ?? null;
  }

  authenticate(req: IncomingMessage): User {
    const user = this.userFromToken(bearerToken(req.headers.authorization));
    if (!user) throw unauthorized();
    if (user.platformBanned) throw platformBanned();
    return user;
  }

  /** Drops a stored file, in memory and in the data folder. */
  deleteObject(key: string): void {
    this.objects.delete(key);
    if (this.writtenObjects.delete(key) && this.config.dataFile) removeObjectFile(this.config.dataFile, key);
  }

  /** Back to an empty world: state, codes, stored files and voice rooms (connections are the hub's to drop). */
  clear(): void {
    this.state = emptyState();
    this.handoffCodes.clear();
    this.objects.clear();
    this.voice.clear();
    this.writtenObjects.clear();
    this.storageReady = true;
  }

  /** Schedules a write of the data file (when one is configured). */
  persist(): void {
    if (!this.config.dataFile || this.persistTimer) return;
    this.persistTimer = setTimeout(() => this.flush(), 200);
  }

  flush(): void {
    if (this.persistTimer) clearTimeout(this.persistTimer);
    this.persistTimer = null;
    if (!this.config.dataFile) return;
    saveStateFile(this.config.dataFile, this.state);
    saveObjects(this.config.dataFile, this.objects, this.writtenObjects);
  }
}
