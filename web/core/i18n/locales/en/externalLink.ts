import type { Messages } from '../../types';

export default {
  'externalLink.modal.kicker': 'External link',
  'externalLink.modal.title': 'You are leaving Vesmaro',
  'externalLink.modal.body':
    'This link will take you to a site outside the app. It is a good idea to check the address before you go.',
  'externalLink.modal.defaultTitle': 'External link',
  'externalLink.modal.open': 'Open link',
  'externalLink.modal.opening': 'Opening...',
  'externalLink.error.openFailed': 'The link could not be opened.',
  'externalLink.error.onlyHttp': 'Only http or https links can be opened.',
  'externalLink.error.popupBlocked': 'The link could not be opened. The browser may be blocking pop-up windows.',
} satisfies Messages;
