// Where the reader comes back to: the text channel last open in each server (coming back to a server, from
// home or another one, returns to it), and where each channel was left while read further up (the topmost
// message in view; coming back opens it there instead of at the end; at most 50 channels). Kept for the
// session; sign-out resets both.

const lastTextChannels = new Map<string, string>();
const leftAt = new Map<string, string>();
const LEFT_AT_LIMIT = 50;

export function lastTextChannel(serverId: string): string | undefined {
  return lastTextChannels.get(serverId);
}

export function rememberTextChannel(serverId: string, channelId: string): void {
  lastTextChannels.set(serverId, channelId);
}

/** The message a channel was left at, or null when it was left at its end. */
export function leftPlace(channelId: string): string | null {
  return leftAt.get(channelId) ?? null;
}

/** Notes where a channel was left; null when the reader was at its end. The oldest of more than 50 goes. */
export function rememberLeftPlace(channelId: string, messageId: string | null): void {
  leftAt.delete(channelId);
  if (!messageId) return;
  leftAt.set(channelId, messageId);
  if (leftAt.size > LEFT_AT_LIMIT) leftAt.delete(leftAt.keys().next().value as string);
}

/** Sign-out: the next account starts on first channels, at their ends. */
export function resetReturnPlaces(): void {
  lastTextChannels.clear();
  leftAt.clear();
}
