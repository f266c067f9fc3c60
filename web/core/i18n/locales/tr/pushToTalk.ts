import type { Messages } from '../../types';

export default {
  'pushToTalk.shortcutRequired': 'Bas-konuş için bir kısayol seç.',
  'pushToTalk.registerFailed': 'Kısayol kaydedilemedi. Başka bir uygulama bu kısayolu kullanıyor olabilir.',
  'pushToTalk.desktopOnly': 'Genel bas-konuş yalnızca masaüstü uygulamasında çalışır.',
  'pushToTalk.unassigned': 'Atanmış kısayol yok',
  'pushToTalk.captureCancelled': 'Kısayol yakalama iptal edildi.',
  'pushToTalk.primaryKeyRequired': 'Bir ana tuş da eklemen gerekiyor.',
  'pushToTalk.unsupportedKey': 'Bu tuş genel kısayol olarak desteklenmiyor.',
  'pushToTalk.noX11Session':
    'Kısayol kaydedilemedi: sistem genelindeki kısayollar bir X11 oturumu gerektirir ve bu Wayland oturumu genel kısayol portalı sunmuyor.',
} satisfies Messages;
