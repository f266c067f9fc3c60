import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { Router, sendJson, type Method } from './core/http.ts';
import { defaultConfig, Service, type ServiceConfig } from './core/service.ts';
import { loadObjects, loadStateFile } from './core/state.ts';
import { applyScenario, type ScenarioName } from './domain/seed.ts';
import { Hub } from './hub/hub.ts';
import { registerHubMethods } from './hub/methods.ts';
import { ROUTES } from './routes/index.ts';
import { ControlState } from './control/state.ts';
import { handleRequest } from './requests.ts';
import { startMediaServer, type MediaServer } from './media/server.ts';
import { mediaAdmission, mediaParticipantLeft } from './domain/voice.ts';

export interface StartOptions {
  port?: number;
  host?: string;
  scenario?: ScenarioName;
  control?: boolean;
  dataFile?: string;
  downloadsDir?: string;
  /** Lifetime of access tokens in seconds. */
  accessTokenSeconds?: number;
  config?: Partial<ServiceConfig>;
  /** Where the media stand-in writes its log lines (default: the console, tagged "[media]"). */
  mediaLog?: (line: string) => void;
}

export interface RunningService {
  origin: string;
  service: Service;
  /** Method and path pattern of every REST route. */
  routes: { method: Method; pattern: string }[];
  /** The media stand-in, unless grants point at an outside media server. */
  media: MediaServer | null;
  close(): Promise<void>;
}

/** Builds the service: state (from the data file or a scenario), routes, control state, hub; then listens. */
export async function startService(options: StartOptions = {}): Promise<RunningService> {
  const svc = new Service(
    defaultConfig({
      control: options.control ?? false,
      dataFile: options.dataFile ?? null,
      downloadsDir: options.downloadsDir ?? null,
      ...(options.accessTokenSeconds ? { accessTokenSeconds: options.accessTokenSeconds } : {}),
      ...options.config,
    }),
  );
  const stored = svc.config.dataFile ? loadStateFile(svc.config.dataFile) : null;
  if (stored) {
    svc.state = stored;
    loadObjects(svc.config.dataFile!, svc.objects);
    for (const key of svc.objects.keys()) svc.writtenObjects.add(key);
  } else {
    await applyScenario(svc, options.scenario ?? 'empty');
    svc.persist();
  }

  const control = new ControlState();
  const router = new Router(ROUTES);
  const hub = new Hub({
    authenticate: (token) => {
      const user = svc.userFromToken(token);
      return user && !user.platformBanned ? user.id : null;
    },
    pingMs: svc.config.hubPingMs,
    onInvocation: (conn, target, args) =>
      control.logInvocation({ at: svc.now(), userId: conn.userId, connectionId: conn.id, target, arguments: args }),
  });
  svc.hub = hub;
  registerHubMethods(hub, svc);
  const server = createServer((req, res) => {
    handleRequest({ svc, control, router, hub }, req, res).catch((err) => {
      console.error('[devservice] unhandled', err);
      if (!res.headersSent) sendJson(res, 500, { code: 'server.error', message: 'Internal error.' });
    });
  });
  hub.attach(server);

  // Without an outside media server, voice grants point at the stand-in started here; it reports
  // who left its rooms the way a media server's webhooks would.
  let media: MediaServer | null = null;
  if (!svc.config.livekitUrl) {
    media = await startMediaServer({
      apiKey: svc.config.livekitApiKey,
      apiSecret: svc.config.livekitApiSecret,
      onParticipantLeft: (room, identity) => mediaParticipantLeft(svc, room, identity),
      // A token outlives a kick, a ban or a leave: only people the service has in the room enter.
      admit: (room, identity) => mediaAdmission(svc, room, identity),
      log: options.mediaLog,
    });
    svc.media = media;
    svc.config.livekitUrl = media.url;
  }

  try {
    await new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(options.port ?? 4000, options.host ?? '127.0.0.1', () => resolve());
    });
  } catch (err) {
    await media?.close();
    throw err;
  }
  const { port } = server.address() as AddressInfo;
  svc.origin = `http://127.0.0.1:${port}`;
  return {
    origin: svc.origin,
    service: svc,
    routes: router.list(),
    media,
    close: () =>
      new Promise<void>((resolve) => {
        hub.shutdown();
        control.clear();
        svc.flush();
        server.closeAllConnections?.();
        server.close(() => resolve());
      }).then(() => media?.close()),
  };
}
