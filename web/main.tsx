import { createRoot } from 'react-dom/client';
import { t } from './core/i18n';
import { ensureNotificationBridge } from './desktop/notificationBridge';
import { installKeyringRefreshTokens, KEYRING_UNAVAILABLE_MESSAGE_KEY } from './desktop/keyringRefreshTokens';
import { App } from './ui/App';
import { installInputGuards } from './ui/shell/inputGuards';
import './ui/styles/global.css';
import { toast } from './ui/toast/toastStore';

installInputGuards();
// Before the stored session is first read (the app restores it on its first render).
installKeyringRefreshTokens(() => toast.info(t(KEYRING_UNAVAILABLE_MESSAGE_KEY)));
void ensureNotificationBridge();
createRoot(document.getElementById('root')!).render(<App />);
