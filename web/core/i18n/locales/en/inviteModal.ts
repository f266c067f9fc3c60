import type { Messages } from '../../types';
import { counted, s } from '../params';

export default {
  'inviteModal.kicker': 'Invite line',
  'inviteModal.manageBody': 'You can share a standard link, or enable permanent invite mode if you want.',
  'inviteModal.createOnlyBody':
    'This window creates a standard 24-hour invite. Permanent invites require the manage invites permission too.',
  'inviteModal.noPermission': 'You do not have permission to create a new invite in this server.',
  'inviteModal.codeLabel': 'Code',
  'inviteModal.preparingCode': 'Preparing...',
  'inviteModal.expiryAt': (p) => `This link is valid until ${s(p.value)}.`,
  'inviteModal.expiryUnlimited': 'This link will stay active permanently.',
  'inviteModal.preparingBody': 'Preparing the invite link...',
  'inviteModal.chipUnlimited': 'Permanent',
  'inviteModal.chip24h': '24 hours',
  'inviteModal.maxUses': (p) => counted(p.count, 'use', 'uses'),
  'inviteModal.unlimitedUses': 'Unlimited uses',
  'inviteModal.toggleTitle': 'Permanent invite',
  'inviteModal.toggleBody': 'When enabled, the invite link does not expire. If you turn it off, the new link is created for 24 hours.',
  'inviteModal.linkLabel': 'Shareable link',
  'inviteModal.preparingLink': 'Preparing link...',
  'inviteModal.closeWindow': 'Close window',
} satisfies Messages;
