import { describe, expect, it } from 'vitest';
import { isolateText, revealHiddenCharacters, withoutHiddenCharacters } from './otherText';

describe('text of other people', () => {
  it.each([
    ['plain Latin text stays as it is', 'Ayla Kaya', 'Ayla Kaya'],
    ['Turkish letters stay as they are', 'Selin Aydın', 'Selin Aydın'],
    ['an override is dropped', 'Mod\u202Eerator', 'Moderator'],
    ['a stray isolate that would close ours early is dropped', 'x\u2069\u202Ey', 'xy'],
    ['Hebrew is isolated', 'שלום', '\u2068שלום\u2069'],
    ['Arabic with an embedding is isolated without it', '\u202Bمرحبا', '\u2068مرحبا\u2069'],
    ['a right-to-left mark alone is isolated', 'a\u200Fb', '\u2068a\u200Fb\u2069'],
  ])('isolateText: %s', (_, value, want) => {
    expect(isolateText(value)).toBe(want);
  });

  it('keeps a sentence in order around a name that tries to reverse it', () => {
    const sentence = `${isolateText('Eve\u202E')} blocked`;
    expect(sentence).toBe('Eve blocked');
    expect(`${isolateText('\u05D0\u202E')} blocked`).toBe('\u2068\u05D0\u2069 blocked');
  });

  it.each([
    ['invoice\u202Etxt.exe', 'invoice[U+202E]txt.exe'],
    ['https://x.test/\u202Egpj.exe', 'https://x.test/[U+202E]gpj.exe'],
    ['Ayla\u200BKaya', 'Ayla[U+200B]Kaya'],
    ['a\u2066b\u2069c', 'a[U+2066]b[U+2069]c'],
    ['soft\u00ADhyphen\uFEFF', 'soft[U+00AD]hyphen[U+FEFF]'],
    ['family 👨\u200D👩\u200D👧', 'family 👨\u200D👩\u200D👧'],
    ['letters a\u200Db', 'letters a[U+200D]b'],
    ['report.pdf', 'report.pdf'],
  ])('revealHiddenCharacters(%j) shows %j', (text, want) => {
    expect(revealHiddenCharacters(text)).toBe(want);
  });

  it('drops the hidden characters of a name to save under, keeping emoji joiners and the rest', () => {
    expect(withoutHiddenCharacters('invoice\u202Etxt.exe')).toBe('invoicetxt.exe');
    expect(withoutHiddenCharacters('[U+202E] 👨\u200D👩.png')).toBe('[U+202E] 👨\u200D👩.png');
  });
});
