import type { Messages } from '../../types';

export default {
  'createServer.modal.tabCreate': 'Create',
  'createServer.modal.tabJoin': 'Join',
  'createServer.modal.createKicker': 'New space',
  'createServer.modal.createTitle': 'Create a server',
  'createServer.modal.createBody': 'Start your community from scratch and shape its channels later in a calm structure.',
  'createServer.modal.joinKicker': 'Join panel',
  'createServer.modal.joinTitle': 'Join a server',
  'createServer.modal.joinBody': 'Connect to an existing community with a single invite code.',
  'createServer.modal.nameLabel': 'Server name',
  'createServer.modal.namePlaceholder': 'For example: Deep Circuit',
  'createServer.modal.createSubmit': 'Create server',
  'createServer.modal.joinCodeLabel': 'Invite code',
  'createServer.modal.joinCodePlaceholder': 'Paste the code or a vesmaro://invite/... link',
  'createServer.modal.validating': 'Validating...',
  'createServer.modal.joinSubmit': 'Join server',
  'createServer.error.generic': 'Something went wrong while creating the server.',
  'createServer.error.invalidInvite': 'The invite code is invalid.',
} satisfies Messages;
