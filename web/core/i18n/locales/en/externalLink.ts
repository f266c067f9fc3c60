import type { Messages } from '../../types';

export default {
  'externalLink.modal.kicker': 'External link',
  'externalLink.modal.title': 'You are leaving Vesmaro',
  'externalLink.modal.body': 'This link will take you to a site outside the app. It is a good idea to check the address before you go.',
  'externalLink.modal.defaultTitle': 'External link',
  'externalLink.modal.open': 'Open link',
  'externalLink.modal.opening': 'Opening...',
  'externalLink.error.openFailed': 'The link could not be opened.',
  'externalLink.error.onlyHttp': 'Yalnızca http veya https bağlantıları açılabilir.',
  'externalLink.error.popupBlocked': 'Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.',
} satisfies Messages;
