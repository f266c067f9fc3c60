import type { Messages } from '../../types';

export default {
  'serverSidebar.dockLabel': 'Sunucu seç',
  'serverSidebar.homeAria': 'Vesmaro ana alanı',
  'serverSidebar.addServer': 'Sunucu ekle',
  'serverSidebar.menu.settings': 'Sunucu ayarları',
  'serverSidebar.menu.delete': 'Sunucuyu sil',
  'serverSidebar.menu.leave': 'Sunucudan ayrıl',
} satisfies Messages;
