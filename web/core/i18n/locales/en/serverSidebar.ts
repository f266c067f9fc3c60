import type { Messages } from '../../types';

export default {
  'serverSidebar.dockLabel': 'Choose server',
  'serverSidebar.homeAria': 'Vesmaro home space',
  'serverSidebar.addServer': 'Add server',
  'serverSidebar.menu.settings': 'Server settings',
  'serverSidebar.menu.delete': 'Delete server',
  'serverSidebar.menu.leave': 'Leave server',
} satisfies Messages;
