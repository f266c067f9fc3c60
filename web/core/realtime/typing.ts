import { useConnectionStore, type TypingEntry } from './connectionStore';
import { hubLink, isConnected } from './hubLink';
import { warnFailure } from '../diagnostics';

// Who is typing: indicators of other people that expire 3 s after their last signal, the signals the user
// sends through the hub, and the throttle with which a composer sends them.

export const TYPING_INDICATOR_MS = 3000;
export const TYPING_SIGNAL_INTERVAL_MS = 2000;

const timers = new Map<string, ReturnType<typeof setTimeout>>();
const timerKey = (scopeId: string, userId: string) => `${scopeId}:${userId}`;

/** Lists the person as typing in the scope and (re)arms the 3 s after which the entry goes away. */
export function showTypingIndicator(scopeId: string, entry: TypingEntry): void {
  useConnectionStore.getState().setTyping(scopeId, entry);
  const key = timerKey(scopeId, entry.userId);
  const running = timers.get(key);
  if (running !== undefined) clearTimeout(running);
  timers.set(
    key,
    setTimeout(() => {
      timers.delete(key);
      useConnectionStore.getState().clearTyping(scopeId, entry.userId);
    }, TYPING_INDICATOR_MS),
  );
}

/** Removes a typing entry at once (the person's message arrived), together with its expiry timer. */
export function hideTypingIndicator(scopeId: string, userId: string): void {
  const key = timerKey(scopeId, userId);
  const running = timers.get(key);
  if (running !== undefined) clearTimeout(running);
  timers.delete(key);
  useConnectionStore.getState().clearTyping(scopeId, userId);
}

/** Cancels every expiry timer (the hub stopped; the connection store is reset with the session). */
export function clearTypingIndicators(): void {
  for (const timer of timers.values()) clearTimeout(timer);
  timers.clear();
}

export interface TypingSignaller {
  /** The user typed in this channel or conversation. */
  typed(scopeId: string): void;
  /** The composer goes away: forget the running interval. */
  dispose(): void;
}

/**
 * One composer's typing signals: the first keystroke sends at once, then nothing for 2 s. Typing in
 * another channel or conversation sends for it at once.
 */
export function createTypingSignaller(send: (scopeId: string) => unknown): TypingSignaller {
  let scope: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const dispose = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    scope = null;
  };
  return {
    typed(scopeId) {
      if (timer !== null && scope === scopeId) return;
      dispose();
      scope = scopeId;
      timer = setTimeout(() => {
        timer = null;
      }, TYPING_SIGNAL_INTERVAL_MS);
      void send(scopeId);
    },
    dispose,
  };
}

async function sendSignal(method: 'StartTyping' | 'StartConversationTyping', id: string): Promise<void> {
  const connection = hubLink.connection;
  if (!isConnected(connection)) return;
  try {
    await connection.invoke(method, id);
  } catch (error) {
    warnFailure(`[signalr] ${method} failed`, error);
  }
}

/** Tells the channel's other readers that the user types (when connected; otherwise nothing). */
export function sendTyping(channelId: string): Promise<void> {
  return sendSignal('StartTyping', channelId);
}

export function sendConversationTyping(conversationId: string): Promise<void> {
  return sendSignal('StartConversationTyping', conversationId);
}
