import { LogLevel } from '@microsoft/signalr';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { hubLogger } from './hubLog';

afterEach(() => vi.restoreAllMocks());

describe('the hub log', () => {
  it('keeps access tokens out, and passes warnings and errors only', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    hubLogger.log(LogLevel.Error, "WebSocket failed: ws://h/hubs/chat?id=abc&access_token=eyJ.x-y_z 'x'");
    hubLogger.log(LogLevel.Warning, 'Bearer abc.def-ghi rejected');
    hubLogger.log(LogLevel.Information, 'connected');
    expect(error.mock.calls).toEqual([["[signalr] WebSocket failed: ws://h/hubs/chat?id=abc&access_token=*** 'x'"]]);
    expect(warn.mock.calls).toEqual([['[signalr] Bearer *** rejected']]);
  });
});
