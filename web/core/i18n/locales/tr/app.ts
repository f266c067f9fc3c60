import type { Messages } from '../../types';
import { given, n, s } from '../params';

export default {
  'app.skip.toComposer': 'Mesaj kutusuna geç',
  'app.page.loading.kicker': 'Zidorav Uzudida',
  'app.page.loading.title': 'Kontrol katmanı hazırlanıyor',
  'app.page.loading.body': 'Sunucular, kanallar ve gerçek zamanlı hatlar tek bir derin su yüzeyinde toplanıyor.',
  'app.page.loading.status': 'Veri akışı eşitleniyor',

  'app.page.memberPlaceholder.title': 'Beklemede',
  'app.page.memberPlaceholder.body': 'Etkin bir sunucu seçildiğinde ekip görünümü burada açılır.',
  'app.page.channelPlaceholder.kicker': 'Gezinme',
  'app.page.channelPlaceholder.title': 'Kanal alanı bekliyor',
  'app.page.channelPlaceholder.body':
    'Metin veya ses kanalı seçtiğinde sağ panel aynı derin su diliyle açılır.',
  'app.page.channelContent.readyKicker': 'Hazır sahne',
  'app.page.channelContent.waitingTitle': 'Kanal seçimi bekleniyor',
  'app.page.channelContent.waitingBody':
    'Orta yüzeyi açmak için sağ panelden bir metin veya ses kanalı seç.',
  'app.page.channelContent.focusKicker': 'Odak',
  'app.page.channelContent.noActiveChannel': 'Henüz etkin bir kanal yok',
  'app.page.serverFocusDefault': 'Sakin, cam gibi bir operasyon yüzeyi hazır.',

  'app.page.inviteMemberAlreadyThere': (p) => `${s(p.member)} zaten ${s(p.server)} sunucusunda`,
  'app.page.serverInviteSent': (p) => `${s(p.server)} daveti ${s(p.member)} kişisine gönderildi`,
  'app.page.blocked': (p) => `${s(p.name)} engellendi`,
  'app.page.unblocked': (p) => `${s(p.name)} engeli kaldırıldı`,
  'app.page.groupModal.title': 'Yeni grup oluştur',
  'app.page.groupModal.description':
    'Grup sohbetleri yalnızca kabul edilmiş arkadaşlarla açılır. İstersen adı boş bırakabilirsin.',
  'app.page.groupModal.confirm': 'Grup oluştur',
  'app.page.groupCreated': 'Grup oluşturuldu',

  'app.invite.accepted': 'Davet kabul edildi',
  'app.invite.alreadyOpened': 'Bu sunucuda zaten bulunuyordun, bu yüzden doğrudan açıldı',
  'app.invite.openFailed': 'Davet bağlantısı açılamadı',

  'app.invite.proposalTitle': (p) => `${s(p.server)} sunucusuna katılınsın mı?`,
  'app.invite.proposalBody': 'Bir davet bağlantısı açtın. Yalnızca nereden geldiğine güveniyorsan katıl.',

  'app.handoff.failed': 'Masaüstü oturum aktarımı tamamlanamadı',
  'app.deepLink.invitePending': 'Giriş yaptığın anda davet açılacak.',
  'app.keyring.unavailable':
    'Bu cihazda oturumlar hatırlanamıyor: kullanılabilir bir sistem anahtarlığı yok. Bir sonraki açılışta yeniden giriş yapman gerekecek.',

  'app.accountSwitch.kicker': 'Masaüstü girişi',
  'app.accountSwitch.title': 'Başka bir hesaba geçilsin mi?',
  'app.accountSwitch.body':
    'Bu bağlantı, şu an kullandığın hesaptan farklı bir hesapla oturum açıyor. Yalnızca bağlantıyı kendin ve bu amaçla açtıysan geçiş yap.',
  'app.accountSwitch.current': 'Şu anki hesap',
  'app.accountSwitch.next': 'Bağlantıdaki hesap',
  'app.accountSwitch.confirm': 'Hesabı değiştir',
  'app.accountSwitch.decline': 'Bu hesapta kal',
  'app.signInConfirm.title': (p) => `${s(p.name)} olarak giriş yapılsın mı?`,
  'app.signInConfirm.body':
    'Bir bağlantı bu uygulamayı aşağıdaki hesapla açmak istiyor. Yalnızca bağlantıyı giriş yapmak için kendin açtıysan devam et.',
  'app.signInConfirm.account': 'Bağlantıdaki hesap',
  'app.signInConfirm.confirm': 'Giriş yap',
  'app.signInConfirm.decline': 'Vazgeç',
  'app.config.serviceMissingTitle': 'Bu sürüm bağlanamıyor',
  'app.config.serviceMissingBody':
    'Vesmaro servisinin adresi olmadan derlenmiş. Resmi bir sürüm kur ya da servis adresini (VITE_SERVICE_ORIGIN) ayarlayıp yeniden derle.',

  'app.updater.startupChecking': 'Yeni sürüm denetleniyor...',
  'app.updater.updateFound': 'Yeni bir sürüm bulundu. İndirme başlıyor...',
  'app.updater.downloading': 'Güncelleme indiriliyor...',
  'app.updater.downloadProgress': (p) => `${s(p.downloaded)} indirildi`,
  'app.updater.downloadProgressWithTotal': (p) => `${s(p.downloaded)} / ${s(p.total)} indirildi`,
  'app.updater.finishing': 'Kurulum tamamlanıyor. Uygulama birazdan yeniden başlayacak.',
  'app.updater.downloadFailed': 'Güncelleme indirilirken bir sorun oluştu. Lütfen tekrar dene.',
  'app.updater.deepLinkFailed': 'Masaüstü bağlantıları başlatılamadı. Uygulamayı yeniden açmayı dene.',
  'app.updater.prepareTitle': 'Vesmaro hazırlanıyor',
  'app.updater.errorTitle': 'Güncelleme tamamlanamadı',
  'app.updater.installingTitle': (p) => (given(p.version) ? `Vesmaro güncelleniyor · v${s(p.version)}` : 'Vesmaro güncelleniyor'),
  'app.updater.metaChecking': 'Güncelleme hizmeti denetleniyor',
  'app.updater.metaError': 'Daha yeni bir sürüm zorunlu; devam etmeden önce yeniden denenmesi gerekiyor.',
  'app.updater.metaPreparing': 'İndirme ilerlemesi hazırlanıyor',
  'app.updater.metaProgress': (p) => `%${n(p.value)} tamamlandı`,
  'app.profileCard.signOut': 'Çıkış yap',
  'app.profileCard.profile': 'Profil',
  'app.profileCard.settings': 'Ayarlar',
  'app.profileCard.openProfile': 'Profili aç',
  'app.titleBar.minimize': 'Küçült',
  'app.titleBar.maximize': 'Büyüt',
  'app.titleBar.restore': 'Eski boyuta getir',
  'app.titleBar.close': 'Kapat',
  'app.updater.desktopOnly': 'Updater yalnızca masaüstü uygulamasında çalışır.',
} satisfies Messages;
