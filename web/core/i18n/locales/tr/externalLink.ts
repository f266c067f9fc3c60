import type { Messages } from '../../types';

export default {
  'externalLink.modal.kicker': 'Dış bağlantı',
  'externalLink.modal.title': "Vesmaro'dan ayrılıyorsun",
  'externalLink.modal.body': 'Bu bağlantı seni uygulamanın dışındaki bir siteye götürecek. Gitmeden önce adresi kontrol etmen iyi olur.',
  'externalLink.modal.defaultTitle': 'Dış bağlantı',
  'externalLink.modal.open': 'Bağlantıyı aç',
  'externalLink.modal.opening': 'Açılıyor...',
  'externalLink.error.openFailed': 'Bağlantı açılamadı.',
  'externalLink.error.onlyHttp': 'Yalnızca http veya https bağlantıları açılabilir.',
  'externalLink.error.popupBlocked': 'Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.',
} satisfies Messages;
