import { describe, expect, it } from 'vitest';
import { uploadContentType } from './storageUpload';

describe('uploadContentType', () => {
  it.each([
    [{ name: 'a.png', type: 'image/svg+xml' }, 'image/svg+xml'],
    [{ name: 'Photo.JPG', type: '' }, 'image/jpeg'],
    [{ name: 'x.jpeg', type: '' }, 'image/jpeg'],
    [{ name: 'x.webp', type: '' }, 'image/webp'],
    [{ name: 'x.gif', type: '' }, 'image/gif'],
    [{ name: 'report.final.PDF', type: '' }, 'application/pdf'],
    [{ name: 'archive.tar.gz', type: '' }, 'application/octet-stream'],
    [{ name: 'README', type: '' }, 'application/octet-stream'],
  ])('%j → %s', (file, expected) => {
    expect(uploadContentType(file)).toBe(expected);
  });
});
