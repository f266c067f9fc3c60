import { describe, expect, it } from 'vitest';
import { firstLink, tokenizeLinks } from './linkTokens';

const links = (text: string) =>
  tokenizeLinks(text)
    .filter((token) => token.kind === 'link')
    .map((token) => token.text);

describe('tokenizeLinks', () => {
  it.each([
    ['see https://example.test/a now', ['https://example.test/a']],
    ['(see https://example.test/a).', ['https://example.test/a']],
    ['https://en.wikipedia.org/wiki/Foo_(bar) ok', ['https://en.wikipedia.org/wiki/Foo_(bar)']],
    ['(https://en.wikipedia.org/wiki/Foo_(bar))', ['https://en.wikipedia.org/wiki/Foo_(bar)']],
    ['really? https://x.test/q?!?', ['https://x.test/q']],
    ['HTTPS://X.TEST/Caps; and http://y.test:', ['HTTPS://X.TEST/Caps', 'http://y.test']],
    ['<b>https://x.test/a<b>', ['https://x.test/a']],
    ['xhttps://x.test glued to a word', []],
    ['http:// alone', []],
    ['javascript:alert(1) and data:text/html,hi', []],
    ['ftp://files.test/a', []],
  ])('%s', (text, expected) => {
    expect(links(text)).toEqual(expected);
  });

  it('keeps every character: the tail of a trimmed link stays text', () => {
    const text = 'Read (https://example.test/a). Then https://b.test!';
    const tokens = tokenizeLinks(text);
    expect(tokens.map((token) => token.text).join('')).toBe(text);
    expect(tokens).toEqual([
      { kind: 'text', text: 'Read (' },
      { kind: 'link', text: 'https://example.test/a', url: 'https://example.test/a' },
      { kind: 'text', text: '). Then ' },
      { kind: 'link', text: 'https://b.test', url: 'https://b.test' },
      { kind: 'text', text: '!' },
    ]);
  });

  it('finds the first link', () => {
    expect(firstLink('a http://one.test b https://two.test')).toBe('http://one.test');
    expect(firstLink('no link here')).toBeNull();
  });

  it.each([
    ['closing parentheses', `https://x.test/a${')'.repeat(200_000)}`, 'https://x.test/a'],
    [
      'parentheses in pairs, then unbalanced ones',
      `https://x.test/${'()'.repeat(10_000)}${')'.repeat(20_000)}`,
      `https://x.test/${'()'.repeat(10_000)}`,
    ],
    ['sentence punctuation', `https://x.test/a${'.!?'.repeat(70_000)}`, 'https://x.test/a'],
    ['punctuation inside the address', `https://x.test/${'.'.repeat(200_000)}b`, `https://x.test/${'.'.repeat(200_000)}b`],
  ])('trims a link of 200k characters of %s in linear time', (_, text, link) => {
    const started = performance.now();
    const found = links(text);
    const elapsed = performance.now() - started;
    expect(found).toEqual([link]);
    // A quadratic trim takes seconds here; a linear one a few milliseconds.
    expect(elapsed).toBeLessThan(100);
  });
});
