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
