import { startService } from '../../../devservice/src/index';

export interface RunningService {
  origin: string;
  /** A request to the control interface; answers the parsed JSON body (null when empty), rejects on a status other than 2xx. */
  control<T = unknown>(method: string, path: string, body?: unknown): Promise<T>;
  close(): Promise<void>;
}

/** A fresh local service with the demo data and its control interface, on a free loopback port unless `port` is given. */
export async function startTestService({ port = 0 }: { port?: number } = {}): Promise<RunningService> {
  const service = await startService({ port, scenario: 'demo', control: true });
  const control = async <T>(method: string, path: string, body?: unknown): Promise<T> => {
    const response = await fetch(`${service.origin}/__control/${path}`, {
      method,
      headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.text();
    if (!response.ok) throw new Error(`control ${method} ${path}: ${response.status} ${answer}`);
    return (answer ? JSON.parse(answer) : null) as T;
  };
  return { origin: service.origin, control, close: async () => void (await service.close()) };
}
