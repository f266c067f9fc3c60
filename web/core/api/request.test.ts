import { describe, expect, it } from 'vitest';
import { InvalidPathSegmentError, path } from './request';

describe('path', () => {
  it.each([
    ['abc', '/invites/abc/join'],
    ['a b/c?d#e', '/invites/a%20b%2Fc%3Fd%23e/join'],
    ['..a', '/invites/..a/join'],
    ['...', '/invites/.../join'],
  ])('encodes %j as one segment', (id, want) => {
    expect(path`/invites/${id}/join`).toBe(want);
  });

  it.each(['', '.', '..'])('refuses %j, which would send the request to another path', (id) => {
    expect(() => path`/invites/${id}/join`).toThrow(InvalidPathSegmentError);
    expect(() => path`/servers/ok/members/${id}`).toThrow(InvalidPathSegmentError);
  });
});
