import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Duplex } from 'node:stream';
import {
  DisconnectReason,
  JoinResponse,
  LeaveRequest,
  LeaveRequest_Action,
  ServerInfo,
  ServerInfo_Edition,
  SignalRequest,
  SignalResponse,
} from '@livekit/protocol';
import { WebSocketServer, type WebSocket } from 'ws';
import { Participant } from './participant.ts';
import { MediaRoom } from './room.ts';
import { TokenRefused, verifyRoomToken, type RoomGrant } from './tokens.ts';

/** Version announced in the join answer; the client needs one to accept the server. */
const SERVER_VERSION = '1.9.0';
/** Signal protocol spoken here: dual peer connections, in-band data channels. */
const SERVER_PROTOCOL = 16;
const PING_INTERVAL_S = 5;
const PING_TIMEOUT_S = 15;

export interface MediaServerOptions {
  /** Loopback port; 0 picks a free one. */
  port?: number;
  apiKey: string;
  apiSecret: string;
  /**
   * Called when an identity no longer has a participant in a room (left, dropped or removed) and
   * did not come back within `departureGraceMs` (a client's full reconnect leaves and rejoins).
   */
  onParticipantLeft?: (room: string, identity: string) => void;
  /** Milliseconds a departure waits for a rejoin before it is reported (default 3000). */
  departureGraceMs?: number;
  /** Whether a valid token's holder may enter the room now; a text refuses it (403). */
  admit?: (room: string, identity: string) => string | null;
  log?: (line: string) => void;
}

export interface MediaServer {
  /** Address for room tokens, `ws://127.0.0.1:<port>`. */
  url: string;
  /** Identities in a room, in the order they joined. */
  members(room: string): string[];
  /** Removes an identity from a room, telling its client; false when it was not there. */
  removeParticipant(room: string, identity: string): boolean;
  /**
   * While on, participants who join are told candidates where nothing answers and their own are ignored: their
   * connections never come up (for the clients' ICE failure paths).
   */
  blockIce(on: boolean): void;
  /** Packets received from publishers and sent to subscribers so far (for benchmarks). */
  counters(): { received: number; sent: number; participants: number };
  close(): Promise<void>;
}

/**
 * A small selective forwarding media server that speaks enough of the LiveKit signal protocol
 * (over WebSocket at `/rtc`, protobuf messages) for an unmodified `livekit-client` to join rooms,
 * publish microphone and screen-share tracks and receive everyone else's. Listens on loopback only.
 */
export async function startMediaServer(options: MediaServerOptions): Promise<MediaServer> {
  const log = options.log ?? ((line: string) => console.log(`[media] ${line}`));
  const rooms = new Map<string, MediaRoom>();
  let iceBlocked = false;
  const departures = new Map<string, NodeJS.Timeout>();
  const departureKey = (room: string, identity: string) => `${room}\n${identity}`;
  const left = (room: string, identity: string) => {
    const key = departureKey(room, identity);
    clearTimeout(departures.get(key));
    departures.set(
      key,
      setTimeout(() => {
        departures.delete(key);
        if (!rooms.get(room)?.participants.has(identity)) options.onParticipantLeft?.(room, identity);
      }, options.departureGraceMs ?? 3000),
    );
  };
  const wss = new WebSocketServer({ noServer: true, maxPayload: 1 << 20 });

  const roomFor = (name: string) => {
    let room = rooms.get(name);
    if (!room) {
      room = new MediaRoom(name, { left, log }, (empty) => {
        if (rooms.get(empty.name) === empty) rooms.delete(empty.name);
      });
      rooms.set(name, room);
    }
    return room;
  };

  const http = createServer((req, res) => void answerHttp(req, res));

  async function answerHttp(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = new URL(req.url ?? '/', 'http://local');
    // The client asks this from a page of another origin after a refused upgrade, to learn why.
    res.setHeader('Access-Control-Allow-Origin', '*');
    if (url.pathname === '/rtc/validate' || url.pathname === '/rtc/v1/validate') {
      const checked = await checkToken(url.searchParams.get('access_token'));
      if ('status' in checked) return void res.writeHead(checked.status, { 'Content-Type': 'text/plain' }).end(checked.text);
      if (url.pathname === '/rtc/v1/validate') {
        // Anything but "requested room does not exist" makes the client retry on /rtc.
        return void res
          .writeHead(404, { 'Content-Type': 'text/plain' })
          .end('single peer connection signalling is not offered here; use /rtc');
      }
      return void res.writeHead(200, { 'Content-Type': 'text/plain' }).end('success');
    }
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
  }

  /** The grant of a token, or why it does not open the room (401 bad token, 403 not admitted). */
  async function checkToken(token: string | null): Promise<RoomGrant | { status: number; text: string }> {
    if (!token) return { status: 401, text: 'missing access token' };
    let grant: RoomGrant;
    try {
      grant = await verifyRoomToken(options.apiKey, options.apiSecret, token);
    } catch (err) {
      if (err instanceof TokenRefused) return { status: 401, text: err.message };
      throw err;
    }
    const refusal = options.admit?.(grant.room, grant.identity);
    return refusal ? { status: 403, text: refusal } : grant;
  }

  http.on('upgrade', (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    void upgrade(req, socket, head).catch((err) => {
      log(`signal upgrade failed: ${(err as Error).message}`);
      refuse(socket, 500, 'internal error');
    });
  });

  async function upgrade(req: IncomingMessage, socket: Duplex, head: Buffer): Promise<void> {
    const url = new URL(req.url ?? '/', 'http://local');
    if (url.pathname === '/rtc/v1') return refuse(socket, 404, 'use /rtc');
    if (url.pathname !== '/rtc') return refuse(socket, 404, 'not found');
    const grant = await checkToken(url.searchParams.get('access_token'));
    if ('status' in grant) {
      log(`refused a signal connection: ${grant.text}`);
      return refuse(socket, grant.status, grant.text);
    }
    wss.handleUpgrade(req, socket, head, (ws) => connected(ws, grant, url.searchParams));
  }

  function connected(ws: WebSocket, grant: RoomGrant, query: URLSearchParams): void {
    if (query.get('reconnect') === '1') {
      // No session survives a dropped signal connection here: ask for a full rejoin.
      log(`${grant.room}/${grant.identity}: resume refused, the client has to rejoin`);
      const leave = new LeaveRequest({
        reason: DisconnectReason.STATE_MISMATCH,
        action: LeaveRequest_Action.RECONNECT,
        canReconnect: true,
      });
      ws.send(new SignalResponse({ message: { case: 'leave', value: leave } }).toBinary());
      ws.close(1000, 'rejoin');
      return;
    }
    const room = roomFor(grant.room);
    const participant = new Participant(room, grant, ws, log);
    participant.iceBlocked = iceBlocked;
    room.add(participant);
    participant.send({
      case: 'join',
      value: new JoinResponse({
        room: room.info(),
        participant: participant.info(),
        otherParticipants: room.others(participant).map((p) => p.info()),
        serverVersion: SERVER_VERSION,
        serverRegion: 'loopback',
        // Clients gather loopback host candidates only: no STUN or TURN server to look up.
        iceServers: [],
        subscriberPrimary: false,
        pingInterval: PING_INTERVAL_S,
        pingTimeout: PING_TIMEOUT_S,
        serverInfo: new ServerInfo({
          edition: ServerInfo_Edition.Standard,
          version: SERVER_VERSION,
          protocol: SERVER_PROTOCOL,
          region: 'loopback',
          nodeId: 'vesmaro-media',
        }),
      }),
    });
    room.admitted(participant);

    ws.on('message', (data, isBinary) => {
      let request: SignalRequest;
      try {
        request = isBinary
          ? SignalRequest.fromBinary(new Uint8Array(data as Buffer))
          : SignalRequest.fromJsonString(String(data), { ignoreUnknownFields: true });
      } catch {
        log(`${participant.label()}: dropped a signal message that does not decode`);
        return;
      }
      participant.handle(request).catch((err) => log(`${participant.label()}: ${request.message.case} failed: ${(err as Error).message}`));
    });
    ws.on('close', () => {
      if (participant.closed) return;
      log(`${participant.label()}: signal connection closed without a leave`);
      room.remove(participant, DisconnectReason.SIGNAL_CLOSE);
    });
  }

  const watchdog = setInterval(() => {
    const deadline = Date.now() - PING_TIMEOUT_S * 1000;
    for (const room of rooms.values()) {
      for (const p of [...room.participants.values()]) {
        if (p.lastSeen < deadline) {
          log(`${p.label()}: no ping for ${PING_TIMEOUT_S} s, dropped`);
          room.remove(p, DisconnectReason.SIGNAL_CLOSE, { tellClient: true });
        }
      }
    }
  }, 1000);
  watchdog.unref();

  await new Promise<void>((resolve, reject) => {
    http.once('error', reject);
    http.listen(options.port ?? 0, '127.0.0.1', () => resolve());
  });
  const { port } = http.address() as AddressInfo;

  return {
    url: `ws://127.0.0.1:${port}`,
    members: (name) => [...(rooms.get(name)?.participants.keys() ?? [])],
    blockIce(on) {
      iceBlocked = on;
    },
    removeParticipant(name, identity) {
      const room = rooms.get(name);
      const p = room?.participants.get(identity);
      if (!room || !p) return false;
      log(`${p.label()}: removed by the service`);
      room.remove(p, DisconnectReason.PARTICIPANT_REMOVED, { tellClient: true });
      return true;
    },
    counters() {
      let received = 0;
      let sent = 0;
      let participants = 0;
      for (const room of rooms.values()) {
        for (const p of room.participants.values()) {
          participants += 1;
          for (const t of p.published.values()) received += t.packetsReceived;
          for (const d of p.downTracks.values()) sent += d.packetsSent;
        }
      }
      return { received, sent, participants };
    },
    async close() {
      clearInterval(watchdog);
      for (const timer of departures.values()) clearTimeout(timer);
      departures.clear();
      for (const room of [...rooms.values()]) room.close();
      rooms.clear();
      for (const ws of wss.clients) ws.terminate();
      http.closeAllConnections?.();
      await new Promise<void>((resolve) => http.close(() => resolve()));
    },
  };
}

function refuse(socket: Duplex, status: number, text: string): void {
  const reason = { 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found' }[status] ?? 'Internal Server Error';
  socket.end(
    `HTTP/1.1 ${status} ${reason}\r\nContent-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(text)}\r\nConnection: close\r\n\r\n${text}`,
  );
}
