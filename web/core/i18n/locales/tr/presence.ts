import type { Messages } from '../../types';

export default {
  'presence.online': 'Çevrim içi',
  'presence.idle': 'Dışarıda',
  'presence.dnd': 'Meşgul',
  'presence.offline': 'Çevrim dışı',
  'presence.error.updateFailed': 'Durum güncellenemedi.',
  'presence.saving': 'Kaydediliyor...',
} satisfies Messages;
