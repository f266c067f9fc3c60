import { isolateText } from '../../otherText';

type ParamValue = string | number | null | undefined;

/** A count parameter: an absent value reads as 0. */
export function n(value: ParamValue): string | number {
  return value === null || value === undefined || value === '' ? 0 : value;
}

/**
 * A text parameter: an absent value reads as an empty text. Names, titles and messages of other people
 * arrive here, so the value is isolated from the sentence around it (`isolateText`): its bidi controls
 * cannot reorder the rest.
 */
export function s(value: ParamValue): string {
  return value === null || value === undefined ? '' : isolateText(String(value));
}

/** True when an optional parameter holds something to show. */
export function given(value: ParamValue): boolean {
  return value !== null && value !== undefined && String(value).trim() !== '';
}

export const text = s;

export const count = (value: ParamValue): string => String(n(value));

/** A name that falls back to a given word when absent or blank (for example "Someone"). */
export const nameOr = (value: ParamValue, fallback: string): string => {
  const name = s(value).trim();
  return name === '' ? fallback : name;
};

const englishPlurals = new Intl.PluralRules('en-US');

/**
 * A counted English text: the count followed by the singular or the plural word, chosen by the plural
 * rules (1 reads "1 member", 0 and 2 read "0 members", "2 members"). Turkish uses one form after numbers.
 */
export function counted(value: ParamValue, one: string, other: string): string {
  const shown = n(value);
  return `${shown} ${englishPlurals.select(Number(shown)) === 'one' ? one : other}`;
}
