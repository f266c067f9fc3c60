import type { ReactionKey } from '../records';

/** The reaction key as a body or query: only the field that names it. */
export function reactionKey(key: ReactionKey): { customEmojiId: string } | { unicodeEmoji: string } {
  return typeof key.customEmojiId === 'string' && key.customEmojiId !== ''
    ? { customEmojiId: key.customEmojiId }
    : { unicodeEmoji: key.unicodeEmoji ?? '' };
}

/** Optional message fields: a resolved link preview, or a dismissal. */
export function linkPreviewFields<Preview>(linkPreview?: Preview | null, suppressLinkPreview?: boolean) {
  return {
    ...(linkPreview !== undefined && linkPreview !== null ? { linkPreview } : {}),
    ...(suppressLinkPreview === true ? { suppressLinkPreview: true as const } : {}),
  };
}
