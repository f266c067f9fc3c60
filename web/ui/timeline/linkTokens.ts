// Links inside message text. A candidate starts at a word boundary with "http://" or "https://" (any letter
// case) and runs to the next white space or "<". Punctuation that ends a sentence is not part of the link,
// and neither is a closing parenthesis that has no partner inside it. Only http and https addresses become
// links; everything else stays text.
import { isHttpUrl } from '../../core/urls';

export type TextToken = { kind: 'text'; text: string } | { kind: 'link'; text: string; url: string };

const CANDIDATE = /\bhttps?:\/\/[^\s<]+/gi;
const SENTENCE_END = new Set(['.', ',', '!', '?', ';', ':']);

/**
 * The candidate without its trailing punctuation and unbalanced closing parentheses. One pass to count and
 * one from the end: linear in the length, also on long runs of punctuation or parentheses.
 */
function trimCandidate(candidate: string): string {
  const link = candidate.trim();
  let end = link.length;
  while (end > 0 && SENTENCE_END.has(link[end - 1])) end--;
  let opens = 0;
  let closes = 0;
  for (let i = 0; i < end; i++) {
    if (link[i] === '(') opens++;
    else if (link[i] === ')') closes++;
  }
  while (end > 0 && link[end - 1] === ')' && closes > opens) {
    end--;
    closes--;
  }
  return link.slice(0, end);
}

/** Splits text into plain runs and links, in order; adjacent plain runs are joined. */
export function tokenizeLinks(text: string): TextToken[] {
  const out: TextToken[] = [];
  const pushText = (value: string) => {
    if (!value) return;
    const last = out[out.length - 1];
    if (last?.kind === 'text') out[out.length - 1] = { kind: 'text', text: last.text + value };
    else out.push({ kind: 'text', text: value });
  };
  let index = 0;
  for (const match of text.matchAll(CANDIDATE)) {
    const start = match.index;
    pushText(text.slice(index, start));
    const candidate = match[0];
    const link = trimCandidate(candidate);
    if (link && isHttpUrl(link)) {
      out.push({ kind: 'link', text: link, url: link });
      pushText(candidate.slice(link.length));
    } else {
      pushText(candidate);
    }
    index = start + candidate.length;
  }
  pushText(text.slice(index));
  return out;
}

/** The first http or https link of the text, or null. */
export function firstLink(text: string): string | null {
  for (const token of tokenizeLinks(text)) if (token.kind === 'link') return token.url;
  return null;
}
