import type { Messages } from '../../types';

export default {
  'invite.locale.preference': 'Davet bağlantıları seçili uygulama dilini kullanır.',
  'invite.error.prepareFailed': 'Davet bağlantısı hazırlanamadı.',
} satisfies Messages;
