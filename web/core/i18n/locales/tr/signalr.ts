import type { Messages } from '../../types';
import { s } from '../params';

export default {
  'signalr.voiceMoveFailed': 'Ses kanalı değiştirilemedi.',
  'signalr.voicePingInvite': (p) => `${s(p.actor)} seni ${s(p.label)} için sesli sohbete çağırıyor`,
  'signalr.voicePingDefaultLabel': 'sesli sohbet',
} satisfies Messages;
