// Links inside message text. A candidate starts at a word boundary with "http://" or "https://" (any letter
// case) and runs to the next white space or "<". Punctuation that ends a sentence is not part of the link,
// and neither is a closing parenthesis that has no partner inside it. Only http and https addresses become
// links; everything else stays text.

export type TextToken = { kind: 'text'; text: string } | { kind: 'link'; text: string; url: string };

const CANDIDATE = /\bhttps?:\/\/[^\s<]+/gi;
const TRAILING_PUNCTUATION = /[.,!?;:]+$/;

function count(text: string, char: string): number {
  let n = 0;
  for (const c of text) if (c === char) n++;
  return n;
}

/** The candidate without its trailing punctuation and unbalanced closing parentheses. */
function trimCandidate(candidate: string): string {
  let link = candidate.trim().replace(TRAILING_PUNCTUATION, '');
  while (link.endsWith(')') && count(link, ')') > count(link, '(')) link = link.slice(0, -1);
  return link;
}

/** Whether the text parses as an absolute http or https address. */
function httpAddress(text: string): string | null {
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:' ? text : null;
  } catch {
    return null;
  }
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
    if (link && httpAddress(link)) {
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
