import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const webDir = resolve(repoRoot, 'web');
export const webDist = resolve(webDir, 'dist');
export const testOutput = resolve(repoRoot, 'test-output');
export const screenshotDir = resolve(testOutput, 'screenshots');
