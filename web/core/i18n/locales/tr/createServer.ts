import type { Messages } from '../../types';

export default {
  'createServer.modal.tabCreate': 'Oluştur',
  'createServer.modal.tabJoin': 'Katıl',
  'createServer.modal.createKicker': 'Yeni alan',
  'createServer.modal.createTitle': 'Sunucu oluştur',
  'createServer.modal.createBody': 'Topluluğunu sıfırdan başlat, kanallarını daha sonra sakin bir yapı içinde şekillendir.',
  'createServer.modal.joinKicker': 'Katılım paneli',
  'createServer.modal.joinTitle': 'Bir sunucuya katıl',
  'createServer.modal.joinBody': 'Tek bir davet koduyla mevcut bir topluluğa bağlan.',
  'createServer.modal.nameLabel': 'Sunucu adı',
  'createServer.modal.namePlaceholder': 'Örneğin: Derin Devre',
  'createServer.modal.createSubmit': 'Sunucu oluştur',
  'createServer.modal.joinCodeLabel': 'Davet kodu',
  'createServer.modal.joinCodePlaceholder': 'Kodu ya da bir vesmaro://invite/... bağlantısını yapıştır',
  'createServer.modal.validating': 'Doğrulanıyor...',
  'createServer.modal.joinSubmit': 'Sunucuya katıl',
  'createServer.error.generic': 'Sunucu oluşturulurken bir sorun oluştu.',
  'createServer.error.invalidInvite': 'Davet kodu geçersiz.',
} satisfies Messages;
