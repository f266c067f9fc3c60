// Messages that arrived below the view while the person read further up: the timeline offers a bar that
// jumps to the newest. Counted from the newest message seen at the end; one's own messages do not count.
import type { ChannelMessage } from '../../core/messages/records';

export function countNewBelow(
  list: readonly Pick<ChannelMessage, 'id' | 'authorId'>[],
  seenAtEnd: string | null,
  userId: string | null,
): number {
  if (!seenAtEnd) return 0;
  const seen = list.findIndex((message) => message.id === seenAtEnd);
  if (seen < 0) return 0;
  let count = 0;
  for (let i = seen + 1; i < list.length; i++) if (list[i].authorId !== userId) count++;
  return count;
}
