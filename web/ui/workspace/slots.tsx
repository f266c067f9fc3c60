// The columns of the workspace that change with what is open: the member list of a server, the quiet
// placeholders shown without a server, and the friends workspace, loaded when first shown.
import { lazy, Suspense } from 'react';
import { useI18n } from '../../core/i18n';
import { MemberList } from '../members/MemberList';

/** Left column of the server workspace: the member list of the server, afresh for each server. */
export function MemberListSlot({ serverId }: { serverId: string }) {
  return <MemberList key={serverId} serverId={serverId} />;
}

/** Left column without an active server. */
export function MemberPlaceholder() {
  const { t } = useI18n();
  return (
    <section className="workspace-placeholder glass panel" aria-labelledby="member-placeholder-title">
      <h2 id="member-placeholder-title">{t('app.page.memberPlaceholder.title')}</h2>
      <p className="muted">{t('app.page.memberPlaceholder.body')}</p>
    </section>
  );
}

/** Right column without an active server. */
export function ChannelPlaceholder() {
  const { t } = useI18n();
  return (
    <section className="workspace-placeholder glass panel" aria-labelledby="channel-placeholder-title">
      <span className="kicker">{t('app.page.channelPlaceholder.kicker')}</span>
      <h2 id="channel-placeholder-title">{t('app.page.channelPlaceholder.title')}</h2>
      <p className="muted">{t('app.page.channelPlaceholder.body')}</p>
    </section>
  );
}

/** The friends workspace: conversation list, conversation centre and contact panel, loaded when first shown. */
const FriendsWorkspace = lazy(() => import('../social/FriendsWorkspace'));

export function FriendsWorkspaceSlot() {
  return (
    <Suspense fallback={<div className="workspace-center workspace-loading" aria-busy="true" />}>
      <FriendsWorkspace />
    </Suspense>
  );
}
