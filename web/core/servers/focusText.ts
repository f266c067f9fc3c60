import type { Channel } from './records';

/** The server's focus text: the topic of its first text channel that has one, or null (the caller's default). */
export function serverFocusTopic(channels: readonly Pick<Channel, 'type' | 'topic'>[]): string | null {
  return channels.find((channel) => channel.type === 'text' && channel.topic)?.topic ?? null;
}
