import type { Messages } from '../../types';

export default {
  'common.cancel': 'İptal',
  'common.close': 'Kapat',
  'common.loading': 'Yükleniyor...',
  'common.retry': 'Tekrar dene',
  'common.save': 'Kaydet',
  'common.membersCount': (params) => `${params.count ?? 0} üye`,
  'notifications.time.justNow': 'Az önce',
  'errors.common.unexpected': 'Beklenmeyen bir hata oluştu.',
  'errors.common.network': 'Sunucuya ulaşılamadı. Baglantını kontrol edip tekrar dene.',
  'errors.api.messages.report_reason_too_long': 'Şikâyet nedeni en fazla 500 karakter olabilir.',
  'errors.api.invites.already_member': 'Bu sunucunun zaten üyesisin.',
  'errors.api.auth.handoff_code_invalid': 'Aktarım bağlantısı geçersiz ya da süresi dolmuş.',
  'login.error.generic': 'Bir şeyler ters gitti.',
  'app.handoff.failed': 'Masaüstü oturum aktarımı tamamlanamadı',
} satisfies Messages;
