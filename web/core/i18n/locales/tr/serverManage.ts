import type { Messages } from '../../types';
import { s } from '../params';

export default {
  'serverManage.kicker': 'Sunucu',
  'serverManage.title.delete': 'Silme onayı',
  'serverManage.title.leave': 'Ayrılma onayı',
  'serverManage.body.delete': 'Bu işlem geri alınamaz. Devam etmek için sunucu adını birebir yaz.',
  'serverManage.body.leave': 'Sunucudan ayrıldığında kanallara erişimini kaybedersin. Daha sonra bir davetle geri dönebilirsin.',
  'serverManage.detail.delete': 'Tüm kanallar, mesajlar ve davetler kalıcı olarak silinir.',
  'serverManage.detail.leave': 'Bu işlem sunucuyu hesabından kaldırır.',
  'serverManage.confirmLabel': 'Onay metni',
  'serverManage.confirmHint': (p) => `Devam etmek için tam olarak ${s(p.name)} yaz.`,
  'serverManage.action.delete': 'Sunucuyu sil',
  'serverManage.action.leave': 'Sunucudan ayrıl',
  'serverManage.success.delete': 'Sunucu silindi',
  'serverManage.success.leave': 'Sunucudan ayrıldın',
  'serverManage.error.delete': 'Sunucu silinemedi',
  'serverManage.error.leave': 'Sunucudan ayrılınamadı',
} satisfies Messages;
