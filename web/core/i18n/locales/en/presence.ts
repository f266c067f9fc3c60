import type { Messages } from '../../types';

export default {
  'presence.online': 'Online',
  'presence.idle': 'Away',
  'presence.dnd': 'Do not disturb',
  'presence.offline': 'Offline',
  'presence.error.updateFailed': 'Status could not be updated.',
  'presence.saving': 'Saving...',
} satisfies Messages;
