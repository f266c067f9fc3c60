import type { Messages } from '../../types';

export default {
  'presence.online': 'Çevrim içi',
  'presence.idle': 'Dışarıda',
  'presence.dnd': 'Meşgul',
  'presence.offline': 'Çevrim dışı',
  'presence.error.updateFailed': 'Durum güncellenemedi.',
  'presence.saving': 'Kaydediliyor...',
  'presence.menu.online': 'Çevrim içi',
  'presence.menu.idle': 'Dışarıda',
  'presence.menu.dnd': 'Meşgul',
  'presence.menu.offline': 'Çevrim dışı',
} satisfies Messages;
