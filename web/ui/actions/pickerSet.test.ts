import { describe, expect, it } from 'vitest';
import { emojiShortcodeAt, rankByName, searchUnicode, UNICODE_PICKER_SET } from './pickerSet';

describe('emoji by name', () => {
  it.each([
    ['a name at the start', ':fi', 3, { query: 'fi', start: 0 }],
    ['after a space', 'so :thu', 7, { query: 'thu', start: 3 }],
    ['one letter is not enough', 'so :t', 5, null],
    ['inside a word (a time like 10:30)', 'at 10:30', 8, null],
    ['the caret before the name', ':fire', 2, null],
    ['upper case is read as lower case', ':FIre', 5, { query: 'fire', start: 0 }],
  ])('%s', (_, text, caret, found) => {
    expect(emojiShortcodeAt(text, caret)).toEqual(found);
  });

  it.each([
    ['every name that holds the query', 'heart', [], 9],
    ['colons are ignored', ':rocket:', [], 1],
    ['nothing matches', 'zzz', [], 0],
  ])('%s', (_, query, recent, count) => {
    expect(searchUnicode(query, recent)).toHaveLength(count);
  });

  it('puts begins-with before contains, and recently used first', () => {
    expect(rankByName(['sparkling_heart', 'heart_eyes', 'broken_heart'], (name) => name, 'heart')).toEqual([
      'heart_eyes',
      'sparkling_heart',
      'broken_heart',
    ]);
    const all = searchUnicode('', ['🚀', '👍']).map((entry) => entry.emoji);
    expect(all.slice(0, 2)).toEqual(['🚀', '👍']);
    expect(all).toHaveLength(UNICODE_PICKER_SET.length);
    // Within the names that begin with the query, the recently used one leads.
    expect(
      searchUnicode('heart', ['🫶'])
        .map((entry) => entry.emoji)
        .slice(0, 2),
    ).toEqual(['🫶', '😍']);
  });
});
