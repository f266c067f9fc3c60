// The service refuses message content longer than 4000 characters. The composers count what would be sent
// (the trimmed text with mention tokens), show the room left near the limit and refuse before sending.

export const MESSAGE_CONTENT_LIMIT = 4000;

/** From this many characters left, the composers show the count. */
export const LIMIT_NOTICE_FROM = 300;

export interface ContentRoom {
  /** Characters left before the limit; negative when over it. */
  remaining: number;
  /** Whether the composer shows the count. */
  shown: boolean;
  /** Whether the content is too long to be sent. */
  over: boolean;
}

export function contentRoom(content: string, limit: number = MESSAGE_CONTENT_LIMIT): ContentRoom {
  const remaining = limit - content.trim().length;
  return { remaining, shown: remaining <= LIMIT_NOTICE_FROM, over: remaining < 0 };
}
