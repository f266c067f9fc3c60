import { afterEach, describe, expect, it } from 'vitest';
import { VOICE_RESUME_KEY } from '../core/session/storage';
import { readVoiceResume, removeVoiceResume, writeVoiceResume } from './voiceResume';

afterEach(() => sessionStorage.clear());

describe('voice resume record', () => {
  it.each([
    ['a channel session', { scope: 'channel', roomId: 'v1', serverId: 's1' }, { scope: 'channel', roomId: 'v1', serverId: 's1' }],
    [
      'a conversation call',
      { scope: 'conversation', roomId: 'k1', serverId: null },
      { scope: 'conversation', roomId: 'k1', serverId: null },
    ],
    ['a blank server id', { scope: 'channel', roomId: 'v1', serverId: '  ' }, { scope: 'channel', roomId: 'v1', serverId: null }],
    ['a server id that is no text', { scope: 'channel', roomId: 'v1', serverId: 7 }, { scope: 'channel', roomId: 'v1', serverId: null }],
    ['an unknown scope', { scope: 'stage', roomId: 'v1', serverId: 's1' }, null],
    ['a blank room', { scope: 'channel', roomId: ' ', serverId: 's1' }, null],
    ['a room that is no text', { scope: 'channel', roomId: 3, serverId: 's1' }, null],
    ['no record at all', 'null', null],
  ])('reads %s', (_case, stored, expected) => {
    sessionStorage.setItem(VOICE_RESUME_KEY, typeof stored === 'string' ? stored : JSON.stringify(stored));
    expect(readVoiceResume()).toEqual(expected);
  });

  it('reads nothing from an absent key or text that does not parse', () => {
    expect(readVoiceResume()).toBeNull();
    sessionStorage.setItem(VOICE_RESUME_KEY, '{"scope":');
    expect(readVoiceResume()).toBeNull();
  });

  it('writes what it reads back and removes it', () => {
    writeVoiceResume({ scope: 'channel', roomId: 'v1', serverId: 's1' });
    expect(readVoiceResume()).toEqual({ scope: 'channel', roomId: 'v1', serverId: 's1' });
    removeVoiceResume();
    expect(sessionStorage.getItem(VOICE_RESUME_KEY)).toBeNull();
  });
});
