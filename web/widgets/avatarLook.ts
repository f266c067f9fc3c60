/** The first letter of a name in upper case (by the rules of the given locale tag), or "?" for an empty name. */
export function initialOf(name: string, localeTag?: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toLocaleUpperCase(localeTag) : '?';
}

/** The first letters of the first two words of a name, in upper case ("Night Owls" → "NO", "Lab" → "L"). */
export function twoInitials(name: string, localeTag?: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean).slice(0, 2);
  if (words.length === 0) return '?';
  return words.map((word) => initialOf(word, localeTag)).join('');
}

/** A steady hue for an id, so a person keeps the colour of their initials everywhere. */
export function hueOf(id: string): number {
  let hash = 0;
  for (let i = 0; i < id.length; i++) hash = (hash * 31 + id.charCodeAt(i)) | 0;
  return Math.abs(hash) % 360;
}
