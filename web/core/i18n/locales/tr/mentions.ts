import type { Messages } from '../../types';

export default {
  'mentions.section.users': 'Kullanıcılar',
  'mentions.section.roles': 'Roller',
  'mentions.roleTypeLabel': 'Rol',
  'mentions.labelFallback': 'bahsetme',
  'mentions.roleFallback': 'rol',
  'mentions.listAria': 'Etiketleme önerileri',
} satisfies Messages;
