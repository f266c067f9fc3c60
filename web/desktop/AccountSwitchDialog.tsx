import { useI18n } from '../core/i18n';
import {
  acceptAccountSwitch,
  declineAccountSwitch,
  useAccountSwitchStore,
  useAuthStore,
  type AccountSwitchResult,
  type UserRecord,
} from '../core/session';
import { Dialog, DialogHead } from '../widgets/Dialog';
import './accountSwitchDialog.css';

interface AccountSwitchDialogProps {
  /** Joins the invite that came with the link, by the account chosen (or keeps it until sign-in). */
  onInvite: (code: string) => void;
  /** Shows an error toast. */
  showError: (message: string) => void;
}

function AccountCard({ label, user }: { label: string; user: UserRecord }) {
  const name = user.displayName || user.username;
  return (
    <div className="account-switch-card">
      <span className="account-switch-label">{label}</span>
      <span className="account-switch-avatar" aria-hidden="true">
        {name.slice(0, 1).toUpperCase()}
      </span>
      <strong className="account-switch-name">{name}</strong>
      <span className="account-switch-handle mono">@{user.username}</span>
    </div>
  );
}

/**
 * Asks whether to switch accounts when a desktop sign-in link is for another account than the one in use.
 * Shown while such a switch waits and the person is signed in.
 */
export function AccountSwitchDialog({ onInvite, showError }: AccountSwitchDialogProps) {
  const { t } = useI18n();
  const pending = useAccountSwitchStore((state) => state.pending);
  const switching = useAccountSwitchStore((state) => state.switching);
  const signedIn = useAuthStore((state) => state.isAuthenticated);
  if (!pending || !signedIn) return null;

  const finish = (result: AccountSwitchResult | null) => {
    if (result?.inviteCode) onInvite(result.inviteCode);
  };
  const decline = () => finish(declineAccountSwitch());
  const accept = () => {
    acceptAccountSwitch().then(finish, () => showError(t('app.handoff.failed')));
  };

  return (
    <Dialog
      labelledBy="account-switch-title"
      describedBy="account-switch-body"
      onClose={decline}
      dismissible={!switching}
      className="account-switch-dialog"
    >
      <DialogHead kicker={t('app.accountSwitch.kicker')} title={t('app.accountSwitch.title')} titleId="account-switch-title" titleClassName="dialog-title" />
      <div className="dialog-body">
        <p id="account-switch-body" className="dialog-text">
          {t('app.accountSwitch.body')}
        </p>
        <div className="account-switch-accounts">
          <AccountCard label={t('app.accountSwitch.current')} user={pending.current} />
          <span className="account-switch-arrow" aria-hidden="true">
            →
          </span>
          <AccountCard label={t('app.accountSwitch.next')} user={pending.next.user} />
        </div>
      </div>
      <div className="dialog-foot">
        <button type="button" className="btn btn-secondary account-switch-decline" onClick={decline} disabled={switching} data-autofocus>
          {t('app.accountSwitch.decline')}
        </button>
        <button type="button" className="btn btn-primary account-switch-confirm" onClick={accept} disabled={switching}>
          {switching ? t('common.processing') : t('app.accountSwitch.confirm')}
        </button>
      </div>
    </Dialog>
  );
}
