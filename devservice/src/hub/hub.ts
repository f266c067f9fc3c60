import type { IncomingMessage, Server as HttpServer } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type WebSocket, type RawData } from 'ws';
import { randomBytes } from 'node:crypto';
import { bearerToken } from '../core/bearer.ts';
import { allowedOrigin } from '../core/http.ts';
import { ApiError } from '../core/errors.ts';
import type { Audience, EventHub, EventPayload } from '../core/realtime.ts';
import { userGroup } from '../domain/groups.ts';
import { frame, MessageType, splitRecords, type HubInvocation } from './protocol.ts';
import { parseClientJson } from '../core/json.ts';

export const HUB_PATH = '/hubs/chat';

export class HubError extends Error {}

export interface Connection {
  id: string;
  userId: string;
  ws: WebSocket;
  groups: Set<string>;
  handshakeDone: boolean;
  buffer: string;
  lastSeen: number;
}

export type HubMethod = (conn: Connection, args: unknown[]) => unknown | Promise<unknown>;

export interface HubOptions {
  /** The user id behind an access token, or null when the token is not valid or the account may not connect. */
  authenticate(token: string | null): string | null;
  /** Interval of the service's pings; connections silent for 60 s are dropped. */
  pingMs: number;
  /** Told of every invocation a client sends. */
  onInvocation?(conn: Connection, target: string, args: unknown[]): void;
}

export class Hub implements EventHub {
  private wss = new WebSocketServer({ noServer: true, maxPayload: 1024 * 1024 });
  private connections = new Map<string, Connection>();
  private groups = new Map<string, Set<Connection>>();
  private pending = new Map<string, { userId: string; expiresAt: number }>();
  private methods = new Map<string, HubMethod>();
  private pingTimer: NodeJS.Timeout;
  /** Called when a user's first connection opens or last one closes. */
  onPresence: (userId: string, online: boolean) => void = () => {};

  constructor(private options: HubOptions) {
    this.pingTimer = setInterval(() => this.pingAll(), options.pingMs);
    this.pingTimer.unref();
  }

  register(name: string, method: HubMethod): void {
    this.methods.set(name, method);
  }

  isOnline(userId: string): boolean {
    for (const c of this.connections.values()) if (c.userId === userId && c.handshakeDone) return true;
    return false;
  }

  connectionCount(): number {
    return this.connections.size;
  }

  /** The answer to `POST /hubs/chat/negotiate` of an authenticated user. */
  negotiate(userId: string, query: URLSearchParams): unknown {
    const connectionId = randomBytes(16).toString('base64url');
    const connectionToken = randomBytes(24).toString('base64url');
    this.pending.set(connectionToken, { userId, expiresAt: Date.now() + 60_000 });
    const version = query.get('negotiateVersion') === '1' ? 1 : 0;
    const body: Record<string, unknown> = {
      connectionId,
      negotiateVersion: version,
      availableTransports: [{ transport: 'WebSockets', transferFormats: ['Text', 'Binary'] }],
    };
    if (version >= 1) body.connectionToken = connectionToken;
    else this.pending.set(connectionId, this.pending.get(connectionToken)!);
    return body;
  }

  attach(server: HttpServer): void {
    server.on('upgrade', (req, socket, head) => this.handleUpgrade(req, socket, head));
  }

  private handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    const url = new URL(req.url ?? '/', 'http://local');
    const refuse = (status: number, text: string) => {
      socket.write(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
      socket.destroy();
    };
    if (url.pathname !== HUB_PATH) return refuse(404, 'Not Found');
    if (req.headers.origin && !allowedOrigin(req.headers.origin)) return refuse(403, 'Forbidden');
    const userId = this.options.authenticate(url.searchParams.get('access_token') ?? bearerToken(req.headers.authorization));
    if (!userId) return refuse(401, 'Unauthorized');
    const id = url.searchParams.get('id');
    if (id) {
      const p = this.pending.get(id);
      this.pending.delete(id);
      if (!p || p.expiresAt < Date.now() || p.userId !== userId) return refuse(404, 'Not Found');
    }
    this.wss.handleUpgrade(req, socket, head, (ws) => this.accept(ws, userId));
  }

  private accept(ws: WebSocket, userId: string): void {
    const conn: Connection = {
      id: randomBytes(12).toString('base64url'),
      userId,
      ws,
      groups: new Set(),
      handshakeDone: false,
      buffer: '',
      lastSeen: Date.now(),
    };
    this.connections.set(conn.id, conn);
    ws.on('message', (data: RawData) => this.onData(conn, data));
    ws.on('close', () => this.onClosed(conn));
    ws.on('error', () => ws.terminate());
  }

  private onData(conn: Connection, data: RawData): void {
    conn.lastSeen = Date.now();
    conn.buffer += data.toString();
    if (conn.buffer.length > 2 * 1024 * 1024) {
      conn.ws.close(1009, 'Message too big');
      return;
    }
    const { records, rest } = splitRecords(conn.buffer);
    conn.buffer = rest;
    for (const record of records) {
      let msg: any;
      try {
        msg = parseClientJson(record);
      } catch {
        this.close(conn, 'Invalid JSON record.', false);
        return;
      }
      if (!conn.handshakeDone) {
        if (msg?.protocol !== 'json' || msg?.version !== 1) {
          conn.ws.send(frame({ error: `Requested protocol '${msg?.protocol}' version ${msg?.version} is not available.` }));
          conn.ws.close();
          return;
        }
        conn.handshakeDone = true;
        conn.ws.send(frame({}));
        this.joinGroup(conn, userGroup(conn.userId));
        if (this.countFor(conn.userId) === 1) this.onPresence(conn.userId, true);
        continue;
      }
      this.onMessage(conn, msg);
    }
  }

  private countFor(userId: string): number {
    let n = 0;
    for (const c of this.connections.values()) if (c.userId === userId && c.handshakeDone) n++;
    return n;
  }

  private onMessage(conn: Connection, msg: any): void {
    switch (msg?.type) {
      case MessageType.Invocation:
        void this.invoke(conn, msg as HubInvocation);
        break;
      case MessageType.StreamInvocation:
        conn.ws.send(frame({ type: MessageType.Completion, invocationId: msg.invocationId, error: 'Streaming is not supported.' }));
        break;
      case MessageType.Ping:
      case MessageType.CancelInvocation:
      case MessageType.Completion:
        break;
      case MessageType.Close:
        conn.ws.close();
        break;
      default:
        this.close(conn, 'Unknown message type.', false);
    }
  }

  private async invoke(conn: Connection, inv: HubInvocation): Promise<void> {
    const args = Array.isArray(inv.arguments) ? inv.arguments : [];
    this.options.onInvocation?.(conn, inv.target, args);
    const method = this.methods.get(inv.target);
    let result: unknown = null;
    let error: string | null = null;
    if (!method) {
      error = `Unknown hub method '${inv.target}'`;
    } else {
      try {
        result = (await method(conn, args)) ?? null;
      } catch (e) {
        error = e instanceof HubError || e instanceof ApiError ? e.message : 'An unexpected error occurred invoking the method.';
      }
    }
    if (inv.invocationId === undefined || conn.ws.readyState !== conn.ws.OPEN) return;
    conn.ws.send(
      frame(
        error
          ? { type: MessageType.Completion, invocationId: inv.invocationId, error }
          : { type: MessageType.Completion, invocationId: inv.invocationId, result },
      ),
    );
  }

  joinGroup(conn: Connection, group: string): void {
    conn.groups.add(group);
    let set = this.groups.get(group);
    if (!set) this.groups.set(group, (set = new Set()));
    set.add(conn);
  }

  leaveGroup(conn: Connection, group: string): void {
    conn.groups.delete(group);
    const set = this.groups.get(group);
    set?.delete(conn);
    if (set && set.size === 0) this.groups.delete(group);
  }

  /** Removes every connection of a user from a group (server removal, channel access lost). */
  removeUserFromGroup(userId: string, group: string): void {
    for (const conn of [...(this.groups.get(group) ?? [])]) if (conn.userId === userId) this.leaveGroup(conn, group);
  }

  private onClosed(conn: Connection): void {
    if (!this.connections.delete(conn.id)) return;
    for (const g of [...conn.groups]) this.leaveGroup(conn, g);
    if (conn.handshakeDone && this.countFor(conn.userId) === 0) this.onPresence(conn.userId, false);
  }

  /**
   * Sends one event to the union of the targets' connections, each connection once. A payload function
   * builds the payload per receiving user (reaction flags differ per viewer).
   */
  send(target: Audience, event: string, payload: EventPayload): number {
    const conns = new Set<Connection>();
    for (const g of target.groups ?? []) for (const c of this.groups.get(g) ?? []) conns.add(c);
    for (const u of target.users ?? []) for (const c of this.groups.get(userGroup(u)) ?? []) conns.add(c);
    const texts = new Map<string, string>();
    const textFor = (userId: string) => {
      const key = typeof payload === 'function' ? userId : '';
      let text = texts.get(key);
      if (text === undefined) {
        const value = typeof payload === 'function' ? (payload as (u: string) => unknown)(userId) : payload;
        text = frame({ type: MessageType.Invocation, target: event, arguments: [value] });
        texts.set(key, text);
      }
      return text;
    };
    let sent = 0;
    for (const c of conns) {
      if (!c.handshakeDone || (target.filter && !target.filter(c.userId))) continue;
      if (c.ws.readyState === c.ws.OPEN) {
        c.ws.send(textFor(c.userId));
        sent++;
      }
    }
    return sent;
  }

  /** Ends connections (all, or one user's) with a close message. */
  drop(options: { userId?: string; allowReconnect: boolean; error?: string }): number {
    let n = 0;
    for (const conn of [...this.connections.values()]) {
      if (options.userId && conn.userId !== options.userId) continue;
      this.close(conn, options.error ?? 'Connection closed by the server.', options.allowReconnect);
      n++;
    }
    return n;
  }

  private close(conn: Connection, error: string, allowReconnect: boolean): void {
    if (conn.ws.readyState === conn.ws.OPEN) {
      conn.ws.send(frame({ type: MessageType.Close, error, allowReconnect }));
      conn.ws.close(1000);
    }
    this.onClosed(conn);
  }

  private pingAll(): void {
    const ping = frame({ type: MessageType.Ping });
    const now = Date.now();
    for (const conn of [...this.connections.values()]) {
      if (now - conn.lastSeen > 60_000) {
        conn.ws.terminate();
        this.onClosed(conn);
        continue;
      }
      if (conn.handshakeDone && conn.ws.readyState === conn.ws.OPEN) conn.ws.send(ping);
    }
    for (const [token, p] of this.pending) if (p.expiresAt < now) this.pending.delete(token);
  }

  shutdown(): void {
    clearInterval(this.pingTimer);
    for (const conn of this.connections.values()) conn.ws.terminate();
    this.connections.clear();
    this.groups.clear();
    this.wss.close();
  }
}
