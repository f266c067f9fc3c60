// An invite that arrived by a link or an address: its server, size and state, and the person's choice.
// Nothing is joined until Join is pressed.
import { useState } from 'react';
import type { InvitePreview } from '../../core/api/records';
import { useI18n } from '../../core/i18n';
import { Dialog } from '../../widgets/Dialog';
import { INVITE_STATE_KEYS } from '../social/InviteCard';
import { inviteState } from '../social/socialLooks';
import { joinInvite } from './navigation';
import { ServerIcon } from './ServerIcon';

export interface InviteProposalDialogProps {
  code: string;
  invite: InvitePreview;
  onClose: () => void;
}

export function InviteProposalDialog({ code, invite, onClose }: InviteProposalDialogProps) {
  const { t } = useI18n();
  const [joining, setJoining] = useState(false);
  const state = inviteState(invite);
  const usable = state === 'temporary' || state === 'permanent';
  const join = () => {
    if (!usable || joining) return;
    setJoining(true);
    // The join reports its own outcome (toast); the proposal closes either way.
    void joinInvite(code).finally(onClose);
  };

  return (
    <Dialog
      labelledBy="invite-proposal-title"
      describedBy="invite-proposal-body"
      onClose={onClose}
      dismissible={!joining}
      className="invite-proposal-dialog"
    >
      <div className="dialog-head">
        <span className="kicker">{t('social.inviteCard.kicker')}</span>
        <h2 id="invite-proposal-title" className="dialog-title">
          {t('app.invite.proposalTitle', { server: invite.serverName })}
        </h2>
      </div>
      <div className="dialog-body">
        <p id="invite-proposal-body" className="dialog-text">
          {t('app.invite.proposalBody')}
        </p>
        <div className={`invite-card${usable ? '' : ' is-unusable'}`}>
          <div className="invite-card-server">
            <ServerIcon server={{ name: invite.serverName, iconUrl: invite.serverIconUrl }} className="invite-card-icon" />
            <div className="invite-card-text">
              <span className="invite-card-name">{invite.serverName}</span>
              <span className="invite-card-meta">
                {t('common.membersCount', { count: invite.memberCount })} ·{' '}
                <span className="invite-card-state">{t(INVITE_STATE_KEYS[state])}</span>
              </span>
            </div>
          </div>
        </div>
      </div>
      <div className="dialog-foot">
        <button type="button" className="btn btn-secondary invite-proposal-cancel" onClick={onClose} disabled={joining} data-autofocus>
          {t('common.cancel')}
        </button>
        <button
          type="button"
          className="btn btn-primary invite-proposal-join"
          onClick={join}
          disabled={!usable || joining}
          title={usable ? undefined : t('social.inviteCard.disabledTitle')}
        >
          {joining ? t('social.actions.joining') : t('social.actions.join')}
        </button>
      </div>
    </Dialog>
  );
}
