/** SignalR JSON hub protocol framing: every record ends with the 0x1E record separator. */
export const RS = '\u001e';

export const MessageType = {
  Invocation: 1,
  StreamItem: 2,
  Completion: 3,
  StreamInvocation: 4,
  CancelInvocation: 5,
  Ping: 6,
  Close: 7,
} as const;

export function frame(message: unknown): string {
  return JSON.stringify(message) + RS;
}

/** Splits buffered text into complete records; returns the records and the unfinished rest. */
export function splitRecords(buffer: string): { records: string[]; rest: string } {
  const parts = buffer.split(RS);
  const rest = parts.pop() ?? '';
  return { records: parts.filter((p) => p.length > 0), rest };
}

export interface HubInvocation {
  type: 1;
  invocationId?: string;
  target: string;
  arguments?: unknown[];
}
