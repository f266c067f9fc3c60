import { startService } from '../../../devservice/src/index';

export interface RunningService {
  origin: string;
  close(): Promise<void>;
}

/** A fresh local service with the demo data and its control interface, on a free loopback port. */
export async function startTestService(): Promise<RunningService> {
  const service = await startService({ port: 0, scenario: 'demo', control: true });
  return { origin: service.origin, close: async () => void (await service.close()) };
}

/** A request to the service's control interface; answers the parsed JSON body (null when empty). */
export async function controlRequest<T>(service: RunningService, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${service.origin}/__control/${path}`, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.text();
  return (answer ? JSON.parse(answer) : null) as T;
}
