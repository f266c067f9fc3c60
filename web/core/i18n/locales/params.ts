import type { MessageParams } from '../types';

type Param = MessageParams[string];

/** A text parameter; an absent value becomes the empty text. */
export const text = (value: Param): string => (value === null || value === undefined ? '' : String(value));

/** A count parameter; an absent or empty value becomes 0. */
export const count = (value: Param): string =>
  value === null || value === undefined || value === '' ? '0' : String(value);

/** A name that falls back to a given word when absent or blank (for example "Someone"). */
export const nameOr = (value: Param, fallback: string): string => {
  const name = text(value).trim();
  return name === '' ? fallback : name;
};
