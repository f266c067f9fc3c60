// Custom emoji records and the catalogues a reaction picker offers: a server's emojis (its own, then those of
// the user's other servers when the user may use external emojis, marked external with their source server's
// name) or, outside servers, all the user's emojis.
import { boolOr, idText, isFields, readList, skipped, textOr, textOrNull } from '../api/fields';
import { serverApi } from '../api/modules/servers';
import { userApi } from '../api/modules/users';

export interface CustomEmoji {
  id: string;
  name: string;
  imageUrl: string | null;
  isAnimated: boolean;
  isExternal: boolean;
  sourceServerName: string | null;
}

export function readCustomEmoji(raw: unknown): CustomEmoji | null {
  if (!isFields(raw)) return skipped('servers', 'an emoji', 'not a record');
  const id = idText(raw.id);
  if (!id) return skipped('servers', 'an emoji', 'no id');
  return {
    id,
    name: textOr(raw.name),
    imageUrl: textOrNull(raw.imageUrl),
    isAnimated: boolOr(raw.isAnimated),
    isExternal: boolOr(raw.isExternal),
    sourceServerName: textOrNull(raw.sourceServerName),
  };
}

export const readCustomEmojis = (raw: unknown): CustomEmoji[] => readList(raw, readCustomEmoji, 'servers', 'emoji');

/** Where the custom emojis of a picker come from: a server's catalogue, or the user's global set. */
export type EmojiSource = { kind: 'server'; serverId: string } | { kind: 'user' };

export const emojiSourceKey = (source: EmojiSource) => (source.kind === 'server' ? `server:${source.serverId}` : 'user');

export async function loadCustomEmojis(source: EmojiSource): Promise<CustomEmoji[]> {
  const raw: unknown = source.kind === 'server' ? await serverApi.getEmojis(source.serverId) : await userApi.getEmojis();
  return readCustomEmojis(raw);
}
