// An invite that arrived by a link or an address: its server, size and state, and the person's choice.
// Nothing is joined until Join is pressed.
import { useId, useState } from 'react';
import type { InvitePreview } from '../../core/api/records';
import { useI18n } from '../../core/i18n';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { InviteServerSummary } from '../social/InviteCard';
import { inviteState } from '../social/socialLooks';
import { joinInvite } from './navigation';

export interface InviteProposalDialogProps {
  code: string;
  invite: InvitePreview;
  onClose: () => void;
}

export function InviteProposalDialog({ code, invite, onClose }: InviteProposalDialogProps) {
  const { t } = useI18n();
  const titleId = useId();
  const bodyId = useId();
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
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!joining} className="invite-proposal-dialog">
      <DialogHead
        kicker={t('social.inviteCard.kicker')}
        title={t('app.invite.proposalTitle', { server: invite.serverName })}
        titleId={titleId}
        titleClassName="dialog-title"
      />
      <div className="dialog-body">
        <p id={bodyId} className="dialog-text">
          {t('app.invite.proposalBody')}
        </p>
        <div className={`invite-card${usable ? '' : ' is-unusable'}`}>
          <InviteServerSummary invite={invite} />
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
