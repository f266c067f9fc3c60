import axios, { type AxiosInstance } from 'axios';
import { startService, type RunningService } from '../src/index.ts';

export interface TestService extends RunningService {
  control: AxiosInstance;
  /** A client that never throws on a status, so tests can look at every answer. */
  client(token?: string): AxiosInstance;
  signIn(identifier: string, password?: string): Promise<{ accessToken: string; refreshToken: string; user: { id: string } }>;
}

export async function startTestService(scenario: 'demo' | 'empty' = 'demo'): Promise<TestService> {
  const running = await startService({ port: 0, scenario, control: true });
  const client = (token?: string) =>
    axios.create({
      baseURL: `${running.origin}/api`,
      validateStatus: () => true,
      headers: token ? { Authorization: `Bearer ${token}` } : {},
    });
  return {
    ...running,
    control: axios.create({ baseURL: `${running.origin}/__control`, validateStatus: () => true }),
    client,
    async signIn(identifier, password = 'vesmaro-demo') {
      const res = await client().post('/auth/login', { identifier, password });
      if (res.status !== 200) throw new Error(`sign-in of ${identifier} failed: ${res.status} ${JSON.stringify(res.data)}`);
      return res.data;
    },
  };
}
