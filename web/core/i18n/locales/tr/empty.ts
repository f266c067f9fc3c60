import type { Messages } from '../../types';

export default {
  'empty.kicker': 'Mission deck',
  'empty.title': 'Henüz bir çalışma alanın yok',
  'empty.body': 'Akışı başlatmak için yeni bir sunucu oluştur ya da davet koduyla mevcut bir topluluğa katıl.',
  'empty.addServer': 'Sunucu ekle',
} satisfies Messages;
