import { useId, useMemo, useRef, useState, type ReactNode } from 'react';
import { useI18n } from '../../core/i18n';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { useReadStateStore } from '../../core/readState/readStateStore';
import { buildChannelTree } from '../../core/servers/channelTree';
import { hasServerPermission, type Permission } from '../../core/servers/permissions';
import type { Channel, Server } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { serviceAddress } from '../../core/urls';
import { CountBadge } from '../../widgets/CountBadge';
import { Menu, type MenuEntry } from '../../widgets/Menu';
import type { Point } from '../../widgets/menuPosition';
import { Tooltip } from '../../widgets/Tooltip';
import { dropMark, useChannelArrange } from '../admin/channels/useChannelArrange';
import { openCreateCategory, openCreateChannel, openInviteDialog, openServerSettings } from './openers';
import { selectChannel } from './navigation';
import { ServerIcon } from './ServerIcon';
import { VoiceChannelPeopleSlot } from './slots';
import { useVoiceStore } from '../../voice/voiceStore';
import { prepareVoice } from '../../voice/voiceEngine';
import { channelPeople } from '../../voice/views/voiceLooks';
import { useVoiceMoveStore } from '../../voice/views/voiceMove';
import { removalKindFor } from './serverRemoval';
import type { RequestRemoval } from './ServerDock';

const EMPTY: never[] = [];

/** The channel navigation of the active server: header with the server menu, toolbar and channel tree. */
export function ChannelNav({ server, onRequestRemoval }: { server: Server; onRequestRemoval: RequestRemoval }) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const can = (permission: Permission) => hasServerPermission(server, permission, userId);
  const titleId = useId();

  return (
    <nav className="channel-nav glass panel" aria-labelledby={titleId} data-region="channels">
      <ChannelNavHeader server={server} can={can} userId={userId} onRequestRemoval={onRequestRemoval} />
      <div className="channel-toolbar">
        <h2 id={titleId} className="kicker channel-toolbar-title">
          {t('channelSidebar.toolbar.channels')}
        </h2>
        {can('CreateChannels') ? (
          <div className="channel-toolbar-actions">
            <ToolbarButton label={t('channelSidebar.toolbar.addChannel')} glyph="+" onClick={() => openCreateChannel(server.id)} />
            <ToolbarButton label={t('channelSidebar.toolbar.addCategory')} glyph="⊞" onClick={() => openCreateCategory(server.id)} />
          </div>
        ) : null}
      </div>
      <ChannelTree serverId={server.id} labelledBy={titleId} can={can} />
    </nav>
  );
}

/** An icon button of the channel toolbar, named by its tooltip. */
function ToolbarButton({ label, glyph, onClick }: { label: string; glyph: string; onClick: () => void }) {
  return (
    <Tooltip text={label}>
      <button type="button" className="icon-button" aria-label={label} onClick={onClick}>
        <span aria-hidden="true">{glyph}</span>
      </button>
    </Tooltip>
  );
}

interface HeaderProps {
  server: Server;
  can: (permission: Permission) => boolean;
  userId: string | null;
  onRequestRemoval: RequestRemoval;
}

function ChannelNavHeader({ server, can, userId, onRequestRemoval }: HeaderProps) {
  const { t } = useI18n();
  const trigger = useRef<HTMLButtonElement>(null);
  const [menuAt, setMenuAt] = useState<Point | null>(null);

  const entries: MenuEntry[] = [];
  const add = (key: string, label: string, open: (id: string) => void) => entries.push({ key, label, onSelect: () => open(server.id) });
  if (can('ManageServerSettings') || can('ManageRoles') || can('ManageInvites')) {
    add('settings', t('channelSidebar.serverMenu.settings'), openServerSettings);
  }
  if (can('CreateInvites')) add('invite', t('channelSidebar.serverMenu.invite'), openInviteDialog);
  if (can('CreateChannels')) {
    add('createChannel', t('channelSidebar.serverMenu.createChannel'), openCreateChannel);
    add('createCategory', t('channelSidebar.serverMenu.createCategory'), openCreateCategory);
  }
  const kind = removalKindFor(server, userId);
  entries.push({
    key: kind,
    label: t(kind === 'delete' ? 'channelSidebar.serverMenu.deleteServer' : 'channelSidebar.serverMenu.leaveServer'),
    danger: true,
    onSelect: () => onRequestRemoval(server, kind, 'serverMenu'),
  });

  const openBelowTrigger = () => {
    const rect = trigger.current?.getBoundingClientRect();
    if (rect) setMenuAt({ x: rect.left, y: rect.bottom + 4 });
  };

  return (
    <header className="channel-nav-header">
      {serviceAddress(server.backgroundUrl) ? (
        <img
          className="channel-nav-background"
          src={serviceAddress(server.backgroundUrl)!}
          alt={t('channelSidebar.backgroundAlt', { name: server.name })}
          draggable={false}
        />
      ) : (
        <span className="channel-nav-background is-plain" aria-hidden="true" />
      )}
      <button
        ref={trigger}
        type="button"
        className="server-menu-trigger"
        aria-label={t('channelSidebar.serverMenuAria', { name: server.name })}
        aria-haspopup="menu"
        aria-expanded={menuAt !== null}
        onClick={() => (menuAt ? setMenuAt(null) : openBelowTrigger())}
        onContextMenu={(e) => {
          e.preventDefault();
          openBelowTrigger();
        }}
      >
        <ServerIcon server={server} className="is-small" />
        <span className="server-menu-name">{server.name}</span>
        <span className="server-menu-caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {menuAt ? (
        <Menu
          label={t('channelSidebar.serverMenuAria', { name: server.name })}
          entries={entries}
          at={menuAt}
          closeOnScroll
          onClose={() => setMenuAt(null)}
          className="server-menu"
        />
      ) : null}
    </header>
  );
}

interface TreeProps {
  serverId: string;
  labelledBy: string;
  can: (permission: Permission) => boolean;
}

function ChannelTree({ serverId, labelledBy, can }: TreeProps) {
  const { t, locale } = useI18n();
  const arrange = useChannelArrange(serverId, can);
  const target = arrange.drag?.target;
  const categories = useServerStore((state) => state.categories[serverId] ?? EMPTY);
  const channels = useServerStore((state) => state.channels[serverId] ?? EMPTY);
  const activeChannelId = useServerStore((state) => state.activeChannelId);
  const counts = useReadStateStore((state) => state.counts);
  const tags = useNotificationStore((state) => state.channelTagCounts);
  // Collapsed categories live only in this view, per server.
  const [collapsed, setCollapsed] = useState<Record<string, Set<string>>>({});
  const tree = useMemo(() => buildChannelTree(categories, channels, locale), [categories, channels, locale]);
  const closed = collapsed[serverId] ?? new Set<string>();

  const toggle = (categoryId: string) =>
    setCollapsed((all) => {
      const next = new Set(all[serverId] ?? []);
      if (next.has(categoryId)) next.delete(categoryId);
      else next.add(categoryId);
      return { ...all, [serverId]: next };
    });

  const row = (channel: Channel, index: number, list: readonly unknown[], topIndex?: number) => {
    const active = channel.id === activeChannelId;
    const unread = channel.type === 'text' && !active && (counts.get(channel.id) ?? 0) > 0;
    const mentions = channel.type === 'text' ? (tags[channel.id] ?? 0) : 0;
    const inCategory = topIndex === undefined ? channel.categoryId : null;
    const mark = dropMark(target, inCategory, index, list.length);
    const dragged = arrange.drag?.item.id === channel.id ? 'is-dragged' : '';
    const classes = ['channel-row', `is-${channel.type}`, active ? 'is-active' : '', unread ? 'is-unread' : '', mark, dragged]
      .filter(Boolean)
      .join(' ');
    const button = (extra: { className?: string; badges?: ReactNode } = {}) => (
      <button
        type="button"
        className={extra.className ? `${classes} ${extra.className}` : classes}
        aria-current={active ? 'true' : undefined}
        data-channel-id={channel.id}
        data-row-kind="channel"
        data-index={index}
        data-category-id={inCategory ?? undefined}
        {...arrange.rowHandlers({ kind: 'channel', id: channel.id })}
        onClick={() => selectChannel(channel)}
      >
        <span className="channel-glyph" aria-hidden="true">
          {channel.type === 'voice' ? '◉' : '#'}
        </span>
        <span className="channel-name">{channel.name}</span>
        {unread ? <span className="visually-hidden">{t('channelSidebar.row.unread')}</span> : null}
        <CountBadge count={mentions} tone="mention" className="channel-badge" />
        {mentions > 0 ? <span className="visually-hidden">{t('channelSidebar.row.mentions', { count: mentions })}</span> : null}
        {extra.badges}
      </button>
    );
    if (channel.type === 'voice') {
      return (
        <VoiceChannelItem
          key={channel.id}
          serverId={serverId}
          channelId={channel.id}
          selected={active}
          topIndex={topIndex}
          reordering={arrange.drag !== null && arrange.drag !== undefined}
          button={button}
        />
      );
    }
    return (
      <li key={channel.id} data-top-index={topIndex}>
        {button()}
      </li>
    );
  };

  return (
    <>
      <ul ref={arrange.treeRef} className="channel-tree" aria-labelledby={labelledBy} onContextMenu={arrange.onTreeContextMenu}>
        {tree.map((node, topIndex) =>
          node.kind === 'channel' ? (
            row(node.channel, topIndex, tree, topIndex)
          ) : (
            <li
              key={node.category.id}
              className="channel-category"
              data-top-index={topIndex}
              data-category-body={node.category.id}
              data-channel-count={node.channels.length}
            >
              <button
                type="button"
                className={[
                  'category-row',
                  dropMark(target, null, topIndex, tree.length),
                  target?.scope === 'category' &&
                  target.categoryId === node.category.id &&
                  target.index === node.channels.length &&
                  node.channels.length === 0
                    ? 'is-drop-into'
                    : '',
                  arrange.drag?.item.id === node.category.id ? 'is-dragged' : '',
                ]
                  .filter(Boolean)
                  .join(' ')}
                aria-expanded={!closed.has(node.category.id)}
                data-row-kind="category"
                data-category-id={node.category.id}
                data-channel-count={node.channels.length}
                {...arrange.rowHandlers({ kind: 'category', id: node.category.id })}
                onClick={() => toggle(node.category.id)}
              >
                <span className="category-caret" aria-hidden="true">
                  ▾
                </span>
                <span className="category-name">{node.category.name}</span>
              </button>
              {closed.has(node.category.id) ? null : (
                <ul className="channel-tree-group">{node.channels.map((channel, index, list) => row(channel, index, list))}</ul>
              )}
            </li>
          ),
        )}
      </ul>
      {arrange.preview}
      {arrange.menu ? (
        <Menu
          label={t('channelSidebar.toolbar.channels')}
          entries={arrange.menu.entries}
          at={arrange.menu.at}
          closeOnScroll
          onClose={arrange.closeMenu}
        />
      ) : null}
    </>
  );
}

interface VoiceChannelItemProps {
  serverId: string;
  channelId: string;
  selected: boolean;
  topIndex?: number;
  reordering: boolean;
  button: (extra: { className?: string; badges?: ReactNode }) => ReactNode;
}

/** A voice channel row: how many are in it, whether the user is, whether a dragged member would drop here; the people below. */
function VoiceChannelItem({ serverId, channelId, selected, topIndex, reordering, button }: VoiceChannelItemProps) {
  const { t } = useI18n();
  const count = useVoiceStore((state) => channelPeople(state, channelId).length);
  const connected = useVoiceStore((state) => state.activeChannelId === channelId);
  const dropTarget = useVoiceMoveStore((state) => state.drag?.targetChannelId === channelId);
  const className = [connected ? 'is-connected' : '', dropTarget ? 'is-voice-drop-active' : ''].filter(Boolean).join(' ');
  // Pointing at a voice channel or focusing it: a join may follow, so the media backend gets ready in the background
  // (a few hundred ms of work and about 10 MB, paid only by those who come near a call).
  return (
    <li data-top-index={topIndex} onPointerEnter={prepareVoice} onFocus={prepareVoice}>
      {button({
        className,
        badges: (
          <>
            {count > 0 ? <span className="channel-item-badge">{count}</span> : null}
            {connected && !selected ? <span className="channel-item-badge is-live">{t('channelSidebar.voice.connected')}</span> : null}
          </>
        ),
      })}
      <VoiceChannelPeopleSlot serverId={serverId} channelId={channelId} reordering={reordering} />
    </li>
  );
}
