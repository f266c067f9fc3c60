import { describe, expect, it } from 'vitest';
import { firstLink, tokenizeLinks } from './linkTokens';

const links = (text: string) => tokenizeLinks(text).filter((token) => token.kind === 'link').map((token) => token.text);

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
});
