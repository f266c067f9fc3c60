// Upload of a 25 MB file into the local service's storage: through the desktop bridge (the streamed path
// the composer uses, and both inline encodings of the bytes) against curl posting the same file. Prints
// wall time and peak resident memory, and one line for the composer's path:
//   shipped: <ratio>x curl, host peak <MB> MB        (goals: at most 2x and 64 MB)
//
//   npx tsx bench/upload.mts [--mb 25] [--runs 3] [--forms stream,base64,numbers]
//   BENCH_VERBOSE=1 also prints each run (wall ms, to host ms, host peak).
//
// Needs a built app (scripts/build.sh). Memory is the high-water mark of each process during the upload
// alone (reset through /proc/<pid>/clear_refs just before it starts), so the page's own copy of the test
// file is not counted.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startService } from '../devservice/src/index.ts';
import { benchDisplay, servicePort } from './launch.mts';
import { launchDesktopApp, stopDisplay } from '../tests/e2e/desktop/launch.ts';
import { STAGED_PIECE_BYTES } from '../web/desktop/transfer.ts';
import { median } from './stats.mts';

const argValue = (name: string, fallback: number) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
};
const MB = argValue('--mb', 25);
const RUNS = argValue('--runs', 3);
const SIZE = MB * 1_000_000;
// The forms measured after curl; the composer's ('stream') must be among them for the closing line.
const formsAt = process.argv.indexOf('--forms');
const FORMS = (formsAt >= 0 ? process.argv[formsAt + 1].split(',') : ['stream', 'base64', 'numbers']) as (
  'stream' | 'base64' | 'numbers'
)[];

interface Figure {
  label: string;
  wallMs: number[];
  handMs: number[]; // until the host has the bytes (the last piece in, or read and encoded into the call)
  hostKb: number[];
  webKb: number[];
}

function status(pid: number, field: string): number {
  const text = readFileSync(`/proc/${pid}/status`, 'utf8');
  const m = text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) : 0;
}

function resetPeak(pid: number): void {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

function webProcessOf(hostPid: number): number | undefined {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const comm = readFileSync(`/proc/${name}/comm`, 'utf8').trim();
      if (ppid === hostPid && comm.startsWith('WebKitWebProces')) return Number(name);
    } catch {
      /* gone */
    }
  }
  return undefined;
}

async function api<T>(origin: string, path: string, token: string | null, body?: unknown): Promise<T> {
  const res = await fetch(`${origin}/api${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
  return (await res.json()) as T;
}

interface Session {
  uploadUrl: string;
  fields: Record<string, string>;
  objectKey: string;
  publicUrl: string;
}

async function firstTextChannel(origin: string, token: string): Promise<string> {
  const servers = await api<{ id: string }[]>(origin, '/servers', token);
  for (const server of servers) {
    const channels = await api<{ id: string; type: string }[]>(origin, `/servers/${server.id}/channels`, token);
    const channel = channels.find((c) => c.type === 'text');
    if (channel) return channel.id;
  }
  throw new Error('the demo world has no text channel');
}

// curl runs as a child the event loop waits for without blocking: the service answering it lives in this
// same process.
const run = promisify(execFile);

async function main() {
  const service = await startService({ port: servicePort(), scenario: 'demo', control: true });
  const work = mkdtempSync(join(tmpdir(), 'vesmaro-bench-'));
  const figures: Figure[] = [];
  try {
    const login = await api<{ accessToken: string }>(service.origin, '/auth/login', null, {
      identifier: 'demo',
      password: 'vesmaro-demo',
    });
    const token = login.accessToken;
    const channelId = await firstTextChannel(service.origin, token);
    const newSession = () =>
      api<Session>(service.origin, `/channels/${channelId}/messages/attachments/upload-session`, token, {
        fileName: 'bench.bin',
        contentType: 'application/octet-stream',
        size: SIZE,
      });
    const stored = async (s: Session) => (await fetch(s.publicUrl)).headers.get('content-length');

    // The floor: curl posting the same file.
    const file = join(work, 'bench.bin');
    const bytes = Buffer.alloc(SIZE);
    for (let i = 0; i < SIZE; i++) bytes[i] = (i * 31 + (i >> 8)) & 0xff;
    writeFileSync(file, bytes);
    const curl: Figure = { label: 'curl (floor)', wallMs: [], handMs: [], hostKb: [], webKb: [] };
    for (let r = 0; r < RUNS; r++) {
      const s = await newSession();
      const args = Object.entries(s.fields).flatMap(([k, v]) => ['-F', `${k}=${v}`]);
      const started = performance.now();
      const done = await run(
        '/usr/bin/time',
        ['-f', '%M', 'curl', '-sS', '-o', '/dev/null', '-w', '%{http_code}', ...args, '-F', `file=@${file}`, s.uploadUrl],
        {
          encoding: 'utf8',
        },
      );
      curl.wallMs.push(performance.now() - started);
      if (done.stdout.trim() !== '204') throw new Error(`curl upload answered ${done.stdout} ${done.stderr}`);
      curl.hostKb.push(Number(done.stderr.trim().split('\n').pop()));
      if (Number(await stored(s)) !== SIZE) throw new Error('curl upload not stored');
    }
    figures.push(curl);

    await benchDisplay();
    const app = await launchDesktopApp({ serviceOrigin: service.origin });
    try {
      // The inline forms of 25 MB take longer than the session's default script time.
      await app.session.setScriptTimeout(600_000);
      const hostPid = app.appPid()!;
      const webPid = webProcessOf(hostPid);
      // The user picks the file curl posts: a file input of the page gets it through the driver, so the page
      // holds a File backed by the file on disk, as the composer does. (A File the page makes in memory
      // first has to be copied to the network process, which its first reads wait for.)
      await app.execute(`
        const input = document.createElement('input');
        input.type = 'file';
        input.id = 'bench-file';
        document.body.appendChild(input);
        return true;`);
      await app.session.type(await app.session.find('#bench-file'), file);
      const picked = await app.execute<number>(`
        window.__benchFile = document.getElementById('bench-file').files[0];
        return window.__benchFile ? window.__benchFile.size : -1;`);
      if (picked !== SIZE) throw new Error(`the page did not get the test file (${picked})`);
      for (const encoding of FORMS) {
        const label = encoding === 'stream' ? 'bridge, file streamed (composer)' : `bridge, fileBytes as ${encoding}`;
        const fig: Figure = { label, wallMs: [], handMs: [], hostKb: [], webKb: [] };
        for (let r = 0; r < RUNS; r++) {
          const s = await newSession();
          const hostBase = status(hostPid, 'VmRSS');
          const webBase = webPid ? status(webPid, 'VmRSS') : 0;
          resetPeak(hostPid);
          if (webPid) resetPeak(webPid);
          const result = await app.session.executeAsync<{ ok: boolean; ms: number; handMs: number; error?: unknown }>(
            `const [session, encoding, PIECE, done] = arguments;
             const file = window.__benchFile;
             const started = performance.now();
             const read = (as) => new Promise((resolve, reject) => {
               const reader = new FileReader();
               reader.onload = () => resolve(reader.result);
               reader.onerror = () => reject(reader.error);
               if (as === 'base64') reader.readAsDataURL(file); else reader.readAsArrayBuffer(file);
             });
             // The composer's path (web/desktop/transfer.ts): the first piece declares the size and answers
             // the command's token, the command starts at once, and the further pieces follow while it
             // sends (the next one read while the current one travels).
             const post = async (address, piece) => {
               const response = await fetch(address, { method: 'POST', body: piece });
               if (!response.ok) throw new Error('staging answered ' + response.status);
               return response.json();
             };
             const streamed = async (command) => {
               const readPiece = (offset) => file.slice(offset, offset + PIECE).arrayBuffer();
               const first = await readPiece(0);
               const { token, append } = await post('/.host/staged-file?size=' + file.size, first);
               let sending = true;
               const sent = window.__VESMARO_BRIDGE__.invoke('upload_presigned_post', { ...command, fileBytes: { staged: token } })
                 .catch((error) => { sending = false; throw error; });
               const handed = (async () => {
                 let offset = first.byteLength;
                 let next = offset < file.size ? readPiece(offset) : null;
                 while (next && sending) {
                   const piece = await next;
                   const after = offset + piece.byteLength;
                   next = after < file.size ? readPiece(after) : null;
                   await post('/.host/staged-file?append=' + append + '&offset=' + offset, piece);
                   offset = after;
                 }
                 return performance.now() - started;
               })().catch((error) => {
                 fetch('/.host/staged-file?cancel=' + append, { method: 'POST' }).catch(() => {});
                 throw error;
               });
               const [sendResult, handResult] = await Promise.allSettled([sent, handed]);
               if (sendResult.status === 'rejected') throw sendResult.reason;
               if (handResult.status === 'rejected') throw handResult.reason;
               return handResult.value;
             };
             (async () => {
               const command = { url: session.uploadUrl, fields: session.fields, fileName: file.name };
               if (encoding === 'stream') return streamed(command);
               const raw = await read(encoding);
               const fileBytes = encoding === 'base64' ? raw.slice(raw.indexOf(',') + 1) : Array.from(new Uint8Array(raw));
               const handed = performance.now() - started;
               await window.__VESMARO_BRIDGE__.invoke('upload_presigned_post', { ...command, fileBytes });
               return handed;
             })().then((handMs) => done({ ok: true, ms: performance.now() - started, handMs }),
                       (error) => done({ ok: false, ms: 0, handMs: 0, error: String(error) }));`,
            [s, encoding, STAGED_PIECE_BYTES],
            600_000,
          );
          if (!result.ok) throw new Error(`bridge upload (${encoding}) failed: ${result.error}`);
          if (Number(await stored(s)) !== SIZE) throw new Error('bridge upload not stored');
          fig.wallMs.push(result.ms);
          fig.handMs.push(result.handMs);
          fig.hostKb.push(status(hostPid, 'VmHWM') - hostBase);
          if (webPid) fig.webKb.push(status(webPid, 'VmHWM') - webBase);
        }
        figures.push(fig);
      }
    } finally {
      await app.close();
      stopDisplay();
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
    await service.close();
  }

  const floor = median(figures[0].wallMs);
  console.log(`upload of ${MB} MB into the local storage, median of ${RUNS} runs`);
  console.log(
    'what'.padEnd(32),
    'wall ms'.padStart(9),
    'x floor'.padStart(8),
    'to host ms'.padStart(11),
    'host peak MB'.padStart(13),
    'web peak MB'.padStart(12),
  );
  for (const f of figures) {
    const mb = (kb: number[]) => (kb.length ? (median(kb) / 1024).toFixed(0) : '-');
    console.log(
      f.label.padEnd(32),
      median(f.wallMs).toFixed(0).padStart(9),
      (median(f.wallMs) / floor).toFixed(2).padStart(8),
      (f.handMs.length ? median(f.handMs).toFixed(0) : '-').padStart(11),
      mb(f.hostKb).padStart(13),
      mb(f.webKb).padStart(12),
    );
  }
  if (process.env.BENCH_VERBOSE) {
    for (const f of figures) {
      const runs = f.wallMs.map((ms, i) => {
        const hand = f.handMs[i] === undefined ? '' : ` (to host ${f.handMs[i].toFixed(0)})`;
        return `${ms.toFixed(0)}${hand} ${(f.hostKb[i] / 1024).toFixed(0)} MB`;
      });
      console.log(`  ${f.label}: ${runs.join(', ')}`);
    }
  }
  console.log('host peak for curl is its whole resident peak; for the app the growth over its resident size before the upload');
  const shipped = figures.find((f) => f.label.includes('composer'))!;
  console.log(`shipped: ${(median(shipped.wallMs) / floor).toFixed(2)}x curl, host peak ${(median(shipped.hostKb) / 1024).toFixed(0)} MB`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
