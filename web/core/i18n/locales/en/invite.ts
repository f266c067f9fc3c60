import type { Messages } from '../../types';

export default {
  'invite.locale.preference': 'Invite links use the selected app language.',
  'invite.error.prepareFailed': 'The invite link could not be prepared.',
} satisfies Messages;
