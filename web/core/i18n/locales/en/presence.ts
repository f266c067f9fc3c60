import type { Messages } from '../../types';

export default {
  'presence.online': 'Online',
  'presence.idle': 'Away',
  'presence.dnd': 'Do not disturb',
  'presence.offline': 'Offline',
  'presence.error.updateFailed': 'Status could not be updated.',
  'presence.saving': 'Kaydediliyor...',
  'presence.menu.online': 'Çevrim içi',
  'presence.menu.idle': 'Dışarıda',
  'presence.menu.dnd': 'Meşgul',
  'presence.menu.offline': 'Çevrim dışı',
} satisfies Messages;
