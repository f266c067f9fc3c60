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
 * Asks before a desktop sign-in link is taken: "Sign in as {name}?" when nobody is signed in, whether to
 * switch accounts when it is for another account than the one in use. Shown while such a choice waits (a
 * switch only while its account is still signed in).
 */
export function AccountSwitchDialog({ onInvite, showError }: AccountSwitchDialogProps) {
  const { t } = useI18n();
  const pending = useAccountSwitchStore((state) => state.pending);
  const switching = useAccountSwitchStore((state) => state.switching);
  const signedIn = useAuthStore((state) => state.isAuthenticated);
  if (!pending || (pending.current !== null && !signedIn)) return null;
  const current = pending.current;
  const nextName = pending.next.user.displayName || pending.next.user.username;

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
      <DialogHead
        kicker={t('app.accountSwitch.kicker')}
        title={current ? t('app.accountSwitch.title') : t('app.signInConfirm.title', { name: nextName })}
        titleId="account-switch-title"
        titleClassName="dialog-title"
      />
      <div className="dialog-body">
        <p id="account-switch-body" className="dialog-text">
          {current ? t('app.accountSwitch.body') : t('app.signInConfirm.body')}
        </p>
        <div className="account-switch-accounts">
          {current ? (
            <>
              <AccountCard label={t('app.accountSwitch.current')} user={current} />
              <span className="account-switch-arrow" aria-hidden="true">
                →
              </span>
            </>
          ) : null}
          <AccountCard label={current ? t('app.accountSwitch.next') : t('app.signInConfirm.account')} user={pending.next.user} />
        </div>
      </div>
      <div className="dialog-foot">
        <button type="button" className="btn btn-secondary account-switch-decline" onClick={decline} disabled={switching} data-autofocus>
          {current ? t('app.accountSwitch.decline') : t('app.signInConfirm.decline')}
        </button>
        <button type="button" className="btn btn-primary account-switch-confirm" onClick={accept} disabled={switching}>
          {switching ? t('common.processing') : current ? t('app.accountSwitch.confirm') : t('app.signInConfirm.confirm')}
        </button>
      </div>
    </Dialog>
  );
}
