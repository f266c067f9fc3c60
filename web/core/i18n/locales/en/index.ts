import type { Messages } from '../../types';

export default {
  'common.cancel': 'Cancel',
  'common.close': 'Close',
  'common.loading': 'Loading...',
  'common.retry': 'Retry',
  'common.save': 'Save',
  'common.membersCount': (params) => `${params.count ?? 0} members`,
  'notifications.time.justNow': 'Just now',
  'errors.common.unexpected': 'An unexpected error occurred.',
  'errors.common.network': 'The server could not be reached. Check your connection and try again.',
  'errors.api.messages.report_reason_too_long': 'The report reason must be 500 characters or fewer.',
  'errors.api.invites.already_member': 'You are already a member of this server.',
  'errors.api.auth.handoff_code_invalid': 'The handoff link is invalid or has expired.',
  'login.error.generic': 'Something went wrong.',
  'app.handoff.failed': 'Desktop session handoff could not be completed',
} satisfies Messages;
