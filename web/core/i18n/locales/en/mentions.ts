import type { Messages } from '../../types';

export default {
  'mentions.section.users': 'Users',
  'mentions.section.roles': 'Roles',
  'mentions.roleTypeLabel': 'Role',
  'mentions.labelFallback': 'mention',
  'mentions.roleFallback': 'role',
  'mentions.listAria': 'Etiketleme önerileri',
} satisfies Messages;
