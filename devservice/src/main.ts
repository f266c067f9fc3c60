import { startService } from './index.ts';

function parseArgs(argv: string[]) {
  const out: { port: number; demo: boolean; control: boolean; data?: string; downloads?: string; tokenSeconds?: number } = {
    port: 4000,
    demo: false,
    control: false,
  };
  for (let i = 0; i < argv.length; i++) {
    const [flag, inline] = argv[i].split('=', 2);
    const value = () => inline ?? argv[++i];
    switch (flag) {
      case '--port':
        out.port = Number(value());
        break;
      case '--demo':
        out.demo = true;
        break;
      case '--control':
        out.control = true;
        break;
      case '--data':
        out.data = value();
        break;
      case '--downloads':
        out.downloads = value();
        break;
      case '--access-token-seconds':
        out.tokenSeconds = Number(value());
        break;
      case '--help':
        console.log(
          'usage: tsx devservice/src/main.ts --port N [--demo] [--control] [--data FILE] [--downloads DIR] [--access-token-seconds N]',
        );
        process.exit(0);
        break;
      default:
        console.error(`unknown argument: ${argv[i]}`);
        process.exit(2);
    }
  }
  if (!Number.isInteger(out.port) || out.port < 0 || out.port > 65535) {
    console.error('--port needs a number between 0 and 65535');
    process.exit(2);
  }
  return out;
}

const args = parseArgs(process.argv.slice(2));
const running = await startService({
  port: args.port,
  scenario: args.demo ? 'demo' : 'empty',
  control: args.control,
  dataFile: args.data,
  downloadsDir: args.downloads,
  accessTokenSeconds: args.tokenSeconds,
});
console.log(running.origin);
if (args.demo) console.log('demo sign-in: demo / vesmaro-demo');
// A fault in one request must not end a demo or a test run.
process.on('uncaughtException', (err) => console.error('[devservice] uncaught', err));
const stop = () => running.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
