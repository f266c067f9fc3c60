import type { Messages } from '../../types';

export default {
  'connection.reconnectingTitle': 'Yeniden bağlanılıyor',
  'connection.reconnectingBody':
    'Canlı oturum yeniden kuruluyor. Odalar, mesajlar ve durum bilgileri geri yükleniyor.',
  'connection.disconnectedTitle': 'Bağlantı koptu',
  'connection.disconnectedBody':
    'Mesajlar ve anlık durum bilgisi duraklatıldı. Otomatik denemeler sürüyor; istersen şimdi yeniden bağlanabilirsin.',
  'connection.reconnect': 'Yeniden bağlan',
  'connection.connecting': 'Bağlanıyor...',
} satisfies Messages;
