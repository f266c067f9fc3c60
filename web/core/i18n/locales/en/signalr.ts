import type { Messages } from '../../types';
import { s } from '../params';

export default {
  'signalr.voiceMoveFailed': 'The voice channel could not be changed.',
  'signalr.voicePingInvite': (p) => `${s(p.actor)} is inviting you to voice chat for ${s(p.label)}`,
  'signalr.voicePingDefaultLabel': 'voice chat',
} satisfies Messages;
