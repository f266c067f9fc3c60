export type MessageParams = Record<string, string | number | null | undefined>;

export type MessageValue = string | ((params: MessageParams) => string);

export type Messages = Record<string, MessageValue>;
