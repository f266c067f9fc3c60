// What the SignalR client logs: warnings and errors only, under "[signalr]", never with a token.
import { LogLevel, type ILogger } from '@microsoft/signalr';

// The WebSocket address carries the access token as a query parameter; nothing of it reaches the log.
const TOKEN_IN_TEXT = /(access_token=)[^&\s'"]+/gi;

export function redactHubLogText(text: string): string {
  return text.replace(TOKEN_IN_TEXT, '$1[redacted]');
}

export const hubLogger: ILogger = {
  log(level, message) {
    if (level < LogLevel.Warning || level === LogLevel.None) return;
    const line = `[signalr] ${redactHubLogText(message)}`;
    if (level >= LogLevel.Error) console.error(line);
    else console.warn(line);
  },
};
