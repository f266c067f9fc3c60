import type { Messages } from '../../types';
import { n } from '../params';

export default {
  'connection.reconnectingTitle': 'Reconnecting',
  'connection.reconnectingBody': 'The live session is being restored. Rooms, messages, and presence data are loading back in.',
  'connection.disconnectedTitle': 'Connection lost',
  'connection.disconnectedBody':
    'Messages and realtime presence are paused. Automatic retries are still running, or you can reconnect now.',
  'connection.reconnect': 'Reconnect',
  'connection.connecting': 'Connecting...',
  'connection.behindTitle': 'Catching up',
  'connection.behindBody': 'Some messages could not be brought up to date after the reconnect. Trying again automatically.',
  'connection.ping': 'Ping',
  'connection.pingLatency': (p) => `Ping • ${n(p.latency)} ms`,
  'connection.pingOffline': 'Ping • bağlantı yok',
  'connection.pingConnecting': 'Ping • bağlanıyor',
} satisfies Messages;
