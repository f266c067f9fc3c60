// What the host room engine's scenarios and benchmark share: speech for the microphones and voice grants of the local service for Deep Circuit's Lounge.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { testOutput } from '../support/paths';

/** espeak-ng speech at 48 kHz mono, normalised to -3 dBFS and repeated `times`, in test-output/`dir`. */
export function speechWav(dir: string, text: string, times: number): string {
  const folder = join(testOutput, dir);
  mkdirSync(folder, { recursive: true });
  const raw = join(folder, 'speech-raw.wav');
  const wav = join(folder, 'speech.wav');
  execFileSync('espeak-ng', ['-w', raw, text]);
  execFileSync('sox', [raw, '-r', '48000', '-c', '1', '-b', '16', wav, 'gain', '-n', '-3', 'repeat', String(times)]);
  return wav;
}

export interface Lounge {
  /** Deep Circuit's Lounge. */
  channelId: string;
  /** User ids of everyone signed in so far, by username. */
  ids: Record<string, string>;
  /** Signs in (noting the id) and returns the session. */
  login(username: string): Promise<{ accessToken: string }>;
  /** The service's voice grant for the Lounge. */
  grant(username: string): Promise<{ url: string; token: string }>;
}

export async function lounge(origin: string): Promise<Lounge> {
  const world = await fetch(`${origin}/__control/world`).then((r) => r.json());
  const server = world.servers.find((s: { name: string }) => s.name === 'Deep Circuit');
  const channelId = server.channels.find((c: { name: string }) => c.name === 'Lounge').id;
  const ids: Record<string, string> = {};
  const login = async (username: string) => {
    const session = await fetch(`${origin}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ identifier: username, password: 'vesmaro-demo' }),
    }).then((r) => r.json());
    ids[username] = session.user.id;
    return session;
  };
  const grant = async (username: string) => {
    const session = await login(username);
    const res = await fetch(`${origin}/api/channels/${channelId}/voice/join`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${session.accessToken}` },
    });
    if (res.status !== 200) throw new Error(`voice grant for ${username}: ${res.status} ${await res.text()}`);
    return res.json();
  };
  return { channelId, ids, login, grant };
}
