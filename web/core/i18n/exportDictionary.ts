import type { MessageParams, MessageValue, Messages } from './types';

/**
 * Calls a function value with a record that answers every parameter with its
 * own name in braces, so "(p) => `${p.count} members`" reads "{count} members".
 * Also reports which parameter names the value read.
 */
export function renderWithPlaceholders(value: MessageValue): { text: string; params: string[] } {
  if (typeof value === 'string') return { text: value, params: [] };
  const seen = new Set<string>();
  const params = new Proxy({} as MessageParams, {
    get(_target, name) {
      if (typeof name !== 'string') return undefined;
      seen.add(name);
      return `{${name}}`;
    },
  });
  const text = value(params);
  return { text, params: [...seen].sort() };
}

/** The dictionary as plain texts, keys sorted, for translation review. */
export function renderDictionary(messages: Messages): Record<string, string> {
  const out: Record<string, string> = {};
  for (const key of Object.keys(messages).sort()) {
    out[key] = renderWithPlaceholders(messages[key]).text;
  }
  return out;
}
