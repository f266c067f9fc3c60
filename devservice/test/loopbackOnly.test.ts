// scripts/run-suites.sh runs the suites in a network namespace that has only loopback: whatever a test, the
// local service or a browser tries to reach beyond it fails in that test, at once, instead of leaving the
// machine. This proves the namespace holds; outside it (a suite run by hand, or a machine that refuses
// namespaces) there is nothing to prove.
import { lookup } from 'node:dns/promises';
import { createSocket } from 'node:dgram';
import { connect, createServer } from 'node:net';
import { networkInterfaces } from 'node:os';
import { describe, expect, it } from 'vitest';

const inside = process.env.VESMARO_LOOPBACK_ONLY === '1';
const AT_ONCE_MS = 1500;

async function timed<T>(work: () => Promise<T>): Promise<{ ms: number; error: NodeJS.ErrnoException | null; value?: T }> {
  const start = performance.now();
  try {
    const value = await work();
    return { ms: performance.now() - start, error: null, value };
  } catch (error) {
    return { ms: performance.now() - start, error: error as NodeJS.ErrnoException };
  }
}

function sendUdp(host: string, port: number): Promise<void> {
  const socket = createSocket('udp4');
  return new Promise<void>((resolve, reject) => {
    socket.send(Buffer.from('vesmaro'), port, host, (error) => (error ? reject(error) : resolve()));
  }).finally(() => socket.close());
}

describe("the suites' network namespace", () => {
  it.runIf(!inside)('is not entered here: run the suite through scripts/run-suites.sh to prove it', (ctx) => {
    ctx.skip("not inside the suites' loopback-only network namespace (scripts/run-suites.sh sets VESMARO_LOOPBACK_ONLY=1 there)");
  });

  it.runIf(inside)('has loopback up and no other interface', () => {
    const interfaces = networkInterfaces();
    expect(Object.keys(interfaces)).toEqual(['lo']);
    expect(interfaces.lo?.map((a) => a.address)).toContain('127.0.0.1');
  });

  it.runIf(inside)('refuses a public name lookup and a UDP send to a public address at once', async () => {
    const [name, udp] = await Promise.all([timed(() => lookup('deb.debian.org')), timed(() => sendUdp('192.0.2.1', 53))]);
    expect(name.error?.code, `deb.debian.org resolved to ${JSON.stringify(name.value)}`).toMatch(
      /^(EAI_AGAIN|ENOTFOUND|ECONNREFUSED|ENETUNREACH)$/,
    );
    expect(udp.error?.code, 'a datagram to 192.0.2.1 left the machine').toBe('ENETUNREACH');
    expect(name.ms).toBeLessThan(AT_ONCE_MS);
    expect(udp.ms).toBeLessThan(AT_ONCE_MS);
  });

  it.runIf(inside)('still carries loopback: localhost resolves and a port on 127.0.0.1 answers', async () => {
    expect((await lookup('localhost', { family: 4 })).address).toBe('127.0.0.1');
    const server = createServer((socket) => socket.end('ok'));
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
      const { port } = server.address() as { port: number };
      const reply = await new Promise<string>((resolve, reject) => {
        const socket = connect(port, '127.0.0.1');
        let text = '';
        socket.on('data', (chunk) => (text += chunk));
        socket.on('end', () => resolve(text));
        socket.on('error', reject);
      });
      expect(reply).toBe('ok');
    } finally {
      server.close();
    }
  });
});
