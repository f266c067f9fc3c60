import type { Messages } from '../../types';
import { text } from '../params';

export default {
  'screenShare.modal.audioLiveActive': 'Sistem sesi şu anda yayına dahil ediliyor.',
  'screenShare.modal.audioOff': 'Sistem sesi kapalı.',
  'screenShare.modal.audioRequestedMissing': 'Sistem sesi istendi, ancak bu kaynak bir ses parçası sağlamadı.',
  'screenShare.modal.audioVideoOnly': 'Yayın yalnızca görüntüyle başlayacak.',
  'screenShare.modal.audioWillRequest': 'Yayın başladığında sistem sesi de istenecek.',
  'screenShare.modal.body':
    'Bir ses kanalındayken buradan yayın başlatabilir, kaynağı değiştirebilir; çözünürlüğü, FPS değerini ve sistem sesini yönetebilirsin.',
  'screenShare.modal.changeSource': 'Kaynağı değiştir',
  'screenShare.modal.connectedTo': (p = {}) => `Bağlı kanal: ${text(p.name)}`,
  'screenShare.modal.end': 'Yayını bitir',
  'screenShare.modal.frameRate.30.note': 'Standart akış',
  'screenShare.modal.frameRate.60.note': 'Daha akıcı hareket',
  'screenShare.modal.kicker': 'Yayın merkezi',
  'screenShare.modal.noChannel': 'Yayın başlatmak için önce bir ses kanalında olman gerekiyor.',
  'screenShare.modal.noPermission': 'Bu kanalda ekran paylaşımı başlatma iznin yok, ancak mevcut ayarları yine de inceleyebilirsin.',
  'screenShare.modal.resolution.1080.note': 'Daha net yayın',
  'screenShare.modal.resolution.720.note': 'Daha hafif ve kararlı',
  'screenShare.modal.resolution.900.note': 'Günlük kullanım için dengeli',
  'screenShare.modal.selectedProfile': (p = {}) => `Seçili profil: ${text(p.value)}`,
  'screenShare.modal.start': 'Yayını başlat',
  'screenShare.modal.starting': 'Hazırlanıyor...',
  'screenShare.modal.statusLive': 'Canlı',
  'screenShare.modal.statusReady': 'Hazır',
  'screenShare.modal.statusTitle': 'Durum',
  'screenShare.modal.streamOff': 'Yayın kapalı',
  'screenShare.modal.streamSwitchesView': 'Başlattığında orta panel doğrudan yayın görünümüne geçer.',
  'screenShare.modal.streamVisible': (p = {}) => `${text(p.value)} şu anda diğer katılımcılara görünüyor.`,
  'screenShare.modal.streamVoiceOnly': 'Bu özellik yalnızca bağlı olduğun ses kanalında etkin.',
  'screenShare.modal.systemAudioBody':
    'Her zaman desteklenmeyebilir. Yayındayken değiştirirsen kaynak seçimi yeniden açılır; genellikle en iyi sonucu bir Chrome sekmesi verir.',
  'screenShare.modal.systemAudioTitle': 'Sistem sesi',
  'screenShare.modal.title': 'Ekran paylaşımı',
  'screenShare.modal.videoBody': 'Çözünürlüğü ve FPS değerini seç; yayın türüne en uygun içerik modunu uygulama kendisi seçsin.',
  'screenShare.modal.videoTitle': 'Görüntü ayarları',
} satisfies Messages;
