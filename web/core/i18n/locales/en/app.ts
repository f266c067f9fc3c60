import type { Messages } from '../../types';
import { given, n, s } from '../params';

export default {
  'app.skip.toComposer': 'Skip to the message box',
  'app.page.loading.kicker': 'Zidorav Uzudida',
  'app.page.loading.title': 'Preparing the control layer',
  'app.page.loading.body': 'Servers, channels, and real-time lines are gathering on one deep-water surface.',
  'app.page.loading.status': 'Synchronizing data flow',

  'app.page.memberPlaceholder.title': 'Standing by',
  'app.page.memberPlaceholder.body': 'Team view opens here when an active server is selected.',
  'app.page.channelPlaceholder.kicker': 'Navigation',
  'app.page.channelPlaceholder.title': 'Channel area is waiting',
  'app.page.channelPlaceholder.body':
    'The right panel opens with the same deep-water language when you select text or voice channels.',
  'app.page.channelContent.readyKicker': 'Ready stage',
  'app.page.channelContent.waitingTitle': 'Waiting for channel selection',
  'app.page.channelContent.waitingBody':
    'Select a text or voice channel from the right panel to open the center surface.',
  'app.page.channelContent.focusKicker': 'Focus',
  'app.page.channelContent.noActiveChannel': 'There is no active channel yet',
  'app.page.serverFocusDefault': 'A quiet, glassy operations surface is ready.',

  'app.page.inviteMemberAlreadyThere': (p) => `${s(p.member)} is already in ${s(p.server)}`,
  'app.page.serverInviteSent': (p) => `${s(p.server)} invite was sent to ${s(p.member)}`,
  'app.page.blocked': (p) => `${s(p.name)} blocked`,
  'app.page.unblocked': (p) => `${s(p.name)} unblocked`,
  'app.page.groupModal.title': 'Create a new group',
  'app.page.groupModal.description':
    'Group chats open only with accepted friends. You can leave the name empty if you want.',
  'app.page.groupModal.confirm': 'Create group',
  'app.page.groupCreated': 'Group created',

  'app.invite.accepted': 'Invite accepted',
  'app.invite.alreadyOpened': 'You were already in this server, so it opened directly',
  'app.invite.openFailed': 'The invite link could not be opened',

  'app.invite.proposalTitle': (p) => `Join ${s(p.server)}?`,
  'app.invite.proposalBody': 'You opened an invite link. Join only if you trust where it came from.',

  'app.handoff.failed': 'Desktop session handoff could not be completed',
  'app.deepLink.invitePending': 'The invite will open as soon as you sign in.',
  'app.keyring.unavailable':
    'Sessions cannot be remembered on this machine: no system keyring is available. You will need to sign in again next time.',

  'app.accountSwitch.kicker': 'Desktop sign-in',
  'app.accountSwitch.title': 'Switch to another account?',
  'app.accountSwitch.body':
    'This link signs in to a different account than the one you are using. Switch only if you opened the link yourself and meant to.',
  'app.accountSwitch.current': 'Signed in now',
  'app.accountSwitch.next': 'Account in the link',
  'app.accountSwitch.confirm': 'Switch account',
  'app.accountSwitch.decline': 'Keep this account',
  'app.signInConfirm.title': (p) => `Sign in as ${s(p.name)}?`,
  'app.signInConfirm.body':
    'A link is signing this app in to the account below. Continue only if you opened the link yourself to sign in.',
  'app.signInConfirm.account': 'Account in the link',
  'app.signInConfirm.confirm': 'Sign in',
  'app.signInConfirm.decline': 'Cancel',
  'app.config.serviceMissingTitle': 'This build cannot connect',
  'app.config.serviceMissingBody':
    'It was built without the address of the Vesmaro service. Install an official release, or build it again with the service address set (VITE_SERVICE_ORIGIN).',

  'app.updater.startupChecking': 'Checking for a new release...',
  'app.updater.updateFound': 'A new release was found. Download is starting...',
  'app.updater.downloading': 'Downloading the update...',
  'app.updater.downloadProgress': (p) => `${s(p.downloaded)} downloaded`,
  'app.updater.downloadProgressWithTotal': (p) => `${s(p.downloaded)} / ${s(p.total)} downloaded`,
  'app.updater.finishing': 'Finishing installation. The app will restart shortly.',
  'app.updater.downloadFailed': 'There was a problem downloading the update. Please try again.',
  'app.updater.deepLinkFailed': 'Desktop links could not be initialized. Try reopening the app.',
  'app.updater.prepareTitle': 'Preparing Vesmaro',
  'app.updater.errorTitle': 'The update could not be completed',
  'app.updater.installingTitle': (p) => (given(p.version) ? `Updating Vesmaro · v${s(p.version)}` : 'Updating Vesmaro'),
  'app.updater.metaChecking': 'Checking the update service',
  'app.updater.metaError': 'A newer release is mandatory, so it needs to be retried before continuing.',
  'app.updater.metaPreparing': 'Preparing download progress',
  'app.updater.metaProgress': (p) => `${n(p.value)}% completed`,
  'app.profileCard.signOut': 'Çıkış yap',
  'app.profileCard.profile': 'Profil',
  'app.profileCard.settings': 'Ayarlar',
  'app.profileCard.openProfile': 'Profili aç',
  'app.titleBar.minimize': 'Küçült',
  'app.titleBar.maximize': 'Büyüt',
  'app.titleBar.restore': 'Eski boyuta getir',
  'app.titleBar.close': 'Kapat',
  'app.updater.desktopOnly': 'Updater yalnızca masaüstü uygulamasında çalışır.',
} satisfies Messages;
