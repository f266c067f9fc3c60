import type { Messages } from '../../types';

export default {
  'pushToTalk.shortcutRequired': 'Choose a shortcut for push-to-talk.',
  'pushToTalk.registerFailed': 'The shortcut could not be registered. Another app may already be using it.',
  'pushToTalk.desktopOnly': 'Global push-to-talk only works in the desktop app.',
  'pushToTalk.unassigned': 'No shortcut assigned',
  'pushToTalk.captureCancelled': 'Shortcut capture cancelled.',
  'pushToTalk.primaryKeyRequired': 'You need to add a primary key too.',
  'pushToTalk.unsupportedKey': 'This key is not supported as a global shortcut.',
  'pushToTalk.noX11Session':
    'The shortcut could not be registered: system-wide shortcuts need an X11 session, and this Wayland session offers no global-shortcuts portal.',
} satisfies Messages;
