// What the SignalR client logs: warnings and errors only, under "[signalr]", never with a token (the
// WebSocket address carries the access token as a query parameter).
import { LogLevel, type ILogger } from '@microsoft/signalr';
import { redactSecrets } from '../diagnostics';

export const hubLogger: ILogger = {
  log(level, message) {
    if (level < LogLevel.Warning || level === LogLevel.None) return;
    const line = `[signalr] ${redactSecrets(message)}`;
    if (level >= LogLevel.Error) console.error(line);
    else console.warn(line);
  },
};
