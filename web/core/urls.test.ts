import { describe, expect, it } from 'vitest';
import { serviceAddress, servicePictureAddress } from './urls';

describe('addresses from the service', () => {
  it.each([
    ['https://cdn.service.test/a.png', 'https://cdn.service.test/a.png'],
    ['http://127.0.0.1:4000/storage/objects/x', 'http://127.0.0.1:4000/storage/objects/x'],
    ['javascript:alert(1)', null],
    [' javascript:alert(1)', null],
    ['JAVASCRIPT:alert(1)', null],
    ['data:image/svg+xml,<svg onload=alert(1)>', null],
    ['vbscript:x', null],
    ['/storage/objects/relative', null],
    ['', null],
    [null, null],
    [undefined, null],
  ])('%j may be loaded as %j', (text, want) => {
    expect(serviceAddress(text)).toBe(want);
  });

  it.each([
    ['https://chat.test/p/1.png', 'https://chat.test', true],
    ['https://media.chat.test/p/1.png', 'https://chat.test', true],
    ['https://evilchat.test/p.png', 'https://chat.test', false],
    ['https://chat.test.evil.test/p.png', 'https://chat.test', false],
    ['http://chat.test/p.png', 'https://chat.test', false],
    ['https://chat.test:8443/p.png', 'https://chat.test', false],
    ['http://127.0.0.1:4000/p.png', 'http://127.0.0.1:4000', true],
    ['http://127.0.0.1:9/p.png', 'http://127.0.0.1:4000', false],
    ['https://third-party.test/og.png', 'https://chat.test', false],
    ['javascript:alert(1)', 'https://chat.test', false],
    ['https://chat.test/p.png', null, false],
  ])('a preview picture %j under the service %j is loaded: %j', (text, origin, shown) => {
    expect(servicePictureAddress(text, origin)).toBe(shown ? text : null);
  });
});
