import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { build } from 'esbuild';
import { repoRoot, testOutput, webDir } from './paths';

/**
 * Bundles the voice room test page (the front end's own livekit-client from web/node_modules) into
 * test-output/voice-room-page and returns that folder, ready to be served.
 */
export async function buildVoiceRoomPage(): Promise<string> {
  const dir = resolve(testOutput, 'voice-room-page');
  await mkdir(dir, { recursive: true });
  await build({
    entryPoints: [resolve(repoRoot, 'tests/e2e/browser/voice/roomPage.ts')],
    bundle: true,
    format: 'iife',
    target: 'chrome120',
    outfile: join(dir, 'room.js'),
    nodePaths: [resolve(webDir, 'node_modules'), resolve(repoRoot, 'node_modules')],
    logLevel: 'warning',
  });
  await writeFile(
    join(dir, 'index.html'),
    '<!doctype html><meta charset="utf-8"><title>voice room</title><script src="/room.js"></script>',
  );
  return dir;
}
