import type { Messages } from '../../types';
import { n } from '../params';

export default {
  'connection.reconnectingTitle': 'Yeniden bağlanılıyor',
  'connection.reconnectingBody': 'Canlı oturum yeniden kuruluyor. Odalar, mesajlar ve durum bilgileri geri yükleniyor.',
  'connection.disconnectedTitle': 'Bağlantı koptu',
  'connection.disconnectedBody':
    'Mesajlar ve anlık durum bilgisi duraklatıldı. Otomatik denemeler sürüyor; istersen şimdi yeniden bağlanabilirsin.',
  'connection.reconnect': 'Yeniden bağlan',
  'connection.connecting': 'Bağlanıyor...',
  'connection.behindTitle': 'Eşitleniyor',
  'connection.behindBody': 'Yeniden bağlandıktan sonra bazı mesajlar güncellenemedi. Otomatik olarak yeniden deneniyor.',
  'connection.ping': 'Ping',
  'connection.pingLatency': (p) => `Ping • ${n(p.latency)} ms`,
  'connection.pingOffline': 'Ping • bağlantı yok',
  'connection.pingConnecting': 'Ping • bağlanıyor',
} satisfies Messages;
