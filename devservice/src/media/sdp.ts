/** The little of SDP the forwarder needs: media sections of a description and loopback-only candidates. */

export type Direction = 'sendrecv' | 'sendonly' | 'recvonly' | 'inactive';

export interface MediaSection {
  mid: string;
  kind: string;
  port: number;
  direction: Direction;
  /** Track id of `a=msid:<stream> <track>`; for a browser's offer this is the track's local id. */
  trackId: string | null;
  /** Simulcast stream ids the sender announces (`a=rid:<id> send`). */
  rids: string[];
}

export function mediaSections(sdp: string): MediaSection[] {
  const out: MediaSection[] = [];
  let current: MediaSection | null = null;
  for (const raw of sdp.split(/\r?\n/)) {
    const line = raw.trim();
    if (line.startsWith('m=')) {
      const [kind, port] = line.slice(2).split(' ');
      current = { mid: '', kind, port: Number(port), direction: 'sendrecv', trackId: null, rids: [] };
      out.push(current);
      continue;
    }
    if (!current) continue;
    if (line.startsWith('a=mid:')) current.mid = line.slice(6);
    else if (line === 'a=sendrecv' || line === 'a=sendonly' || line === 'a=recvonly' || line === 'a=inactive') {
      current.direction = line.slice(2) as Direction;
    } else if (line.startsWith('a=msid:')) current.trackId = line.slice(7).split(' ')[1] ?? null;
    else if (line.startsWith('a=rid:')) {
      const [rid, dir] = line.slice(6).split(' ');
      if (dir === 'send') current.rids.push(rid);
    }
  }
  return out;
}

/** Whether the section carries media from the side that wrote the description. */
export function isSending(section: MediaSection): boolean {
  return section.port !== 0 && (section.direction === 'sendonly' || section.direction === 'sendrecv');
}

export function isLoopbackAddress(address: string): boolean {
  return /^127\.\d+\.\d+\.\d+$/.test(address) || address === '::1';
}

/** Address of an ICE candidate line ("candidate:f 1 udp prio ADDRESS port typ host ..."), or null. */
export function candidateAddress(candidate: string): string | null {
  const parts = candidate.replace(/^a=/, '').split(' ');
  return parts.length >= 8 && parts[0].startsWith('candidate:') ? parts[4] : null;
}

/** Port 9 (discard): nothing answers there, so a client checking such a candidate never connects. */
const UNREACHABLE_PORT = '9';

/** The candidate line (with or without "a=") moved to a port where nothing answers. */
export function unreachableCandidate(candidate: string): string {
  const parts = candidate.split(' ');
  if (parts.length >= 8 && parts[0].replace(/^a=/, '').startsWith('candidate:')) parts[5] = UNREACHABLE_PORT;
  return parts.join(' ');
}

/** Every candidate of the description moved to a port where nothing answers. */
export function unreachableCandidates(sdp: string): string {
  return sdp
    .split('\r\n')
    .map((line) => (line.startsWith('a=candidate:') ? unreachableCandidate(line) : line))
    .join('\r\n');
}

/** The description without any candidate. */
export function withoutCandidates(sdp: string): string {
  return sdp
    .split('\r\n')
    .filter((line) => !line.startsWith('a=candidate:'))
    .join('\r\n');
}

/**
 * Drops every candidate that is not on loopback. The stand-in only ever talks over loopback: a
 * browser's other host candidates, and mDNS names, which would need multicast to resolve, never
 * reach the ICE agent.
 */
export function keepLoopbackCandidates(sdp: string): string {
  return sdp
    .split('\r\n')
    .filter((line) => {
      if (!line.startsWith('a=candidate:')) return true;
      const address = candidateAddress(line);
      return address !== null && isLoopbackAddress(address);
    })
    .join('\r\n');
}

/**
 * werift answers a section the offer made inactive with port 0, which rejects it; a browser then
 * refuses the answer because the section stays in its BUNDLE group. An inactive section of the
 * offer stays accepted (port 9) in the answer.
 */
export function keepOfferedSections(answer: string, offer: string): string {
  const offered = mediaSections(offer);
  let index = -1;
  return answer
    .split('\r\n')
    .map((line) => {
      if (!line.startsWith('m=')) return line;
      index += 1;
      const parts = line.split(' ');
      if (parts[1] === '0' && offered[index] && offered[index].port !== 0) parts[1] = '9';
      return parts.join(' ');
    })
    .join('\r\n');
}

/**
 * werift offers a section whose transceiver went inactive (an unsubscribed track) with port 0. A browser
 * takes port 0 as a rejected section and drops it from its BUNDLE group; when that section carried the
 * group's transport (the first one), every later section then waits on a new transport that never
 * connects. Sections of the BUNDLE group stay accepted (port 9), inactive.
 */
export function keepBundledSections(offer: string): string {
  const bundled = new Set(
    offer
      .split('\r\n')
      .find((line) => line.startsWith('a=group:BUNDLE '))
      ?.slice('a=group:BUNDLE '.length)
      .split(' ') ?? [],
  );
  const lines = offer.split('\r\n');
  let section = -1;
  const mids: string[] = [];
  for (const line of lines) {
    if (line.startsWith('m=')) section += 1;
    else if (line.startsWith('a=mid:') && section >= 0) mids[section] = line.slice('a=mid:'.length);
  }
  section = -1;
  return lines
    .map((line) => {
      if (!line.startsWith('m=')) return line;
      section += 1;
      const parts = line.split(' ');
      if (parts[1] === '0' && bundled.has(mids[section])) parts[1] = '9';
      return parts.join(' ');
    })
    .join('\r\n');
}
