// A server's custom emoji catalogue as the service lists it: its own emojis, then (with UseExternalEmoji)
// those of the user's other servers, marked external with their source server's name.
import { boolOr, idText, isFields, readList, skipped, textOr, textOrNull } from '../api/fields';

export interface CustomEmoji {
  id: string;
  name: string;
  imageUrl: string | null;
  isAnimated: boolean;
  isExternal: boolean;
  sourceServerName: string | null;
}

export function readCustomEmoji(raw: unknown): CustomEmoji | null {
  if (!isFields(raw)) return skipped('servers', 'emoji', 'not a record');
  const id = idText(raw.id);
  if (!id) return skipped('servers', 'emoji', 'no id');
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
