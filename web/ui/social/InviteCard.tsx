// A server invite inside a conversation: the server, its size and the state of the invite, and a button
// that joins it (or opens it when the user is in it already).
import { useState } from 'react';
import type { InvitePreview } from '../../core/api/records';
import { useI18n } from '../../core/i18n';
import { useServerStore } from '../../core/servers/serverStore';
import { ServerIcon } from '../workspace/ServerIcon';
import { inviteState } from './socialLooks';
import { useInviteLookup } from './useInviteLookup';

export interface InviteCardProps {
  code: string;
  /** The join-invite operation of the workspace. */
  onJoin: (code: string) => Promise<void>;
}

export const INVITE_STATE_KEYS = {
  expired: 'social.inviteCard.expired',
  maxUsesReached: 'social.inviteCard.maxUsesReached',
  temporary: 'social.inviteCard.temporary',
  permanent: 'social.inviteCard.permanent',
} as const;

/** The invite's server as the card and the invite proposal show it: icon, name, size and the invite's state. */
export function InviteServerSummary({ invite }: { invite: InvitePreview }) {
  const { t } = useI18n();
  return (
    <div className="invite-card-server">
      <ServerIcon server={{ name: invite.serverName, iconUrl: invite.serverIconUrl }} className="invite-card-icon" />
      <div className="invite-card-text">
        <span className="invite-card-name">{invite.serverName}</span>
        <span className="invite-card-meta">
          {t('common.membersCount', { count: invite.memberCount })} ·{' '}
          <span className="invite-card-state">{t(INVITE_STATE_KEYS[inviteState(invite)])}</span>
        </span>
      </div>
    </div>
  );
}

export function InviteCard({ code, onJoin }: InviteCardProps) {
  const { t } = useI18n();
  const lookup = useInviteLookup(code);
  const [opening, setOpening] = useState(false);
  const invite = lookup.kind === 'found' ? lookup.invite : null;
  const joined = useServerStore((state) => !!invite && state.servers.some((server) => server.id === invite.serverId));

  if (lookup.kind === 'loading') {
    return (
      <div className="invite-card is-loading" aria-busy="true">
        <span className="muted">{t('social.inviteCard.loading')}</span>
      </div>
    );
  }

  const state = invite ? inviteState(invite) : null;
  const usable = state === 'temporary' || state === 'permanent';
  const join = () => {
    if (!usable || opening) return;
    setOpening(true);
    onJoin(code).finally(() => setOpening(false));
  };

  return (
    <div className={`invite-card${usable ? '' : ' is-unusable'}`}>
      <span className="kicker">{t('social.inviteCard.kicker')}</span>
      {invite ? (
        <InviteServerSummary invite={invite} />
      ) : (
        <p className="muted invite-card-unavailable">{t('social.inviteCard.unavailable')}</p>
      )}
      <button
        type="button"
        className="btn btn-primary is-compact invite-card-join"
        disabled={!usable || opening}
        title={usable ? undefined : t('social.inviteCard.disabledTitle')}
        onClick={join}
      >
        {opening ? t('social.inviteCard.opening') : joined ? t('social.actions.open') : t('social.actions.join')}
      </button>
    </div>
  );
}
