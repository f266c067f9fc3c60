import type { Messages } from '../../types';
import { s } from '../params';

export default {
  'login.hero.product': 'Topluluk ve ses platformu',
  'login.hero.title': 'Sunucularını, arkadaşlarını ve ses odalarını tek bir masaüstü uygulamasında topla.',
  'login.hero.body': 'Vesmaro ile topluluğuna hızla yeniden bağlan, sohbetleri takip et ve kaldığın yerden ses kanallarına geri dön.',
  'login.hero.feature.security.title': 'Güvenli giriş',
  'login.hero.feature.security.body': 'Hesabın korunur, oturumun kesintisiz devam eder.',
  'login.hero.feature.chat.title': 'Canlı sohbet',
  'login.hero.feature.chat.body': 'Mesajlar, bildirimler ve sunucu hareketleri tek ekranda canlı kalır.',
  'login.hero.feature.voice.title': 'Kullanıma hazır ses',
  'login.hero.feature.voice.body': 'Ses kanallarına katıl, cihazlarını ayarla ve ekibinle hemen konuşmaya başla.',

  'login.mode.register': 'Hesap oluştur',
  'login.mode.welcomeBack': 'Tekrar hoş geldin',
  'login.title.register': 'Vesmaro hesabını oluştur',
  'login.title.login': 'Sohbete geri dön',
  'login.subtitle.register': 'Bir kullanıcı adı seç, profilini oluştur ve topluluğuna yeniden bağlan.',
  'login.subtitle.login': 'Kullanıcı adın veya e-posta adresinle giriş yap. Sohbetlerin seni bekliyor.',

  'login.field.username': 'Kullanıcı adı',
  'login.field.displayName': 'Görünen ad',
  'login.field.email': 'E-posta',
  'login.field.identifier': 'Kullanıcı adı veya e-posta',
  'login.field.password': 'Şifre',
  'login.usernameHint': 'Yalnızca küçük İngilizce harfler, rakamlar ve .-_ kullan.',
  'login.placeholder.username': 'alex_playing',
  'login.placeholder.displayName': 'Alex',
  'login.placeholder.email': 'alex@example.com',
  'login.placeholder.identifier': 'alex_playing veya alex@example.com',
  'login.placeholder.passwordRegister': 'En az 8 karakter',
  'login.placeholder.passwordLogin': 'Şifreni gir',

  'login.legal.title': 'Sözleşmeler',
  'login.legal.subtitle': 'Kaydı tamamlamak için güncel sözleşmelerin tümünü kabul etmelisin.',
  'login.legal.loading': 'Sözleşmeler yükleniyor...',
  'login.legal.version': (p) => `Sürüm: ${s(p.value)}`,
  'login.legal.open': 'Metni aç',

  'login.error.legalUnavailable': 'Sözleşmeler yüklenemedi.',
  'login.error.legalLoadingRetry': 'Sözleşmeler yükleniyor, lütfen biraz sonra tekrar dene.',
  'login.error.legalAcceptanceRequired': 'Kaydı tamamlamak için güncel sözleşmelerin tümünü kabul etmelisin.',
  'login.error.generic': 'Bir şeyler ters gitti.',

  'login.submit.loading': 'Devam ediliyor...',
  'login.submit.register': 'Hesap oluştur',
  'login.submit.login': 'Giriş yap',
  'login.switch.registerPrefix': 'Henüz hesabın yok mu? ',
  'login.switch.registerAction': 'Kayıt ol',
  'login.switch.loginPrefix': 'Zaten hesabın var mı? ',
  'login.switch.loginAction': 'Giriş yap',
} satisfies Messages;
