// A private PulseAudio server that gives the desktop app's web view a speaker and a microphone under Xvfb:
// a null sink "speakers" (the default output) and a source "microphone" that hears whatever is played into the
// null sink "feed". `play` plays a WAV file into it in real time.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface PulseAudio {
  /** Value for PULSE_SERVER. */
  server: string;
  /** Plays `file` into the microphone; resolves when it has been played. */
  play(file: string): { stop(): void; done: Promise<void> };
  /** Peak level (dBFS) of what plays on the speakers during `seconds`, from their monitor. */
  playbackPeak(seconds: number): Promise<number>;
  close(): Promise<void>;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function exited(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once('exit', () => resolve());
  });
}

export async function startPulseAudio(): Promise<PulseAudio> {
  const dir = mkdtempSync(join(tmpdir(), 'vesmaro-pulse-'));
  const socket = join(dir, 'native');
  const server = `unix:${socket}`;
  writeFileSync(
    join(dir, 'default.pa'),
    [
      `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
      'load-module module-null-sink sink_name=speakers rate=48000 channels=2',
      'load-module module-null-sink sink_name=feed rate=48000 channels=1',
      // A monitor is not offered as a capture device; a source remapped from it is.
      'load-module module-remap-source master=feed.monitor source_name=microphone channels=1 source_properties=device.description=Microphone',
      'set-default-sink speakers',
      'set-default-source microphone',
      '',
    ].join('\n'),
  );
  const env = { ...process.env, HOME: dir, PULSE_RUNTIME_PATH: join(dir, 'run'), PULSE_STATE_PATH: join(dir, 'state') };
  let log = '';
  const daemon = spawn(
    'pulseaudio',
    [
      '-n',
      '--daemonize=no',
      '--exit-idle-time=-1',
      '--use-pid-file=no',
      '--disable-shm=yes',
      '-F',
      join(dir, 'default.pa'),
      '--log-target=stderr',
    ],
    { env, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  daemon.stderr!.on('data', (d) => (log = (log + d).slice(-4000)));
  const killDaemon = () => daemon.kill('SIGKILL');
  process.once('exit', killDaemon);

  const players = new Set<ChildProcess>();
  const close = async () => {
    for (const player of players) player.kill('SIGKILL');
    daemon.kill('SIGTERM');
    await Promise.race([exited(daemon), sleep(3000)]);
    daemon.kill('SIGKILL');
    process.off('exit', killDaemon);
    rmSync(dir, { recursive: true, force: true });
  };

  const deadline = Date.now() + 10_000;
  for (;;) {
    const info = spawn('pactl', ['info'], { env: { ...process.env, PULSE_SERVER: server }, stdio: 'ignore' });
    const code = await new Promise<number | null>((resolve) => info.once('exit', resolve));
    if (code === 0) break;
    if (Date.now() > deadline || daemon.exitCode !== null) {
      await close();
      throw new Error(`PulseAudio did not start:\n${log}`);
    }
    await sleep(100);
  }

  return {
    server,
    play(file) {
      const player = spawn('pacat', ['--playback', '-d', 'feed', '--volume=65536', '--file-format=wav', file], {
        env: { ...process.env, PULSE_SERVER: server },
        stdio: 'ignore',
      });
      players.add(player);
      const done = exited(player).then(() => void players.delete(player));
      return { stop: () => player.kill('SIGKILL'), done };
    },
    playbackPeak(seconds) {
      return new Promise((resolve, reject) => {
        const chunks: Buffer[] = [];
        const rec = spawn('parec', ['-d', 'speakers.monitor', '--format=s16le', '--rate=48000', '--channels=1', '--raw'], {
          env: { ...process.env, PULSE_SERVER: server },
          stdio: ['ignore', 'pipe', 'ignore'],
        });
        rec.stdout!.on('data', (d: Buffer) => chunks.push(d));
        rec.once('error', reject);
        setTimeout(() => rec.kill('SIGTERM'), seconds * 1000);
        rec.once('exit', () => {
          const all = Buffer.concat(chunks);
          let peak = 0;
          for (let i = 0; i + 1 < all.length; i += 2) peak = Math.max(peak, Math.abs(all.readInt16LE(i)));
          resolve(peak === 0 ? -Infinity : 20 * Math.log10(peak / 32768));
        });
      });
    },
    close,
  };
}
