// The channel view: header, timeline, typing line and composer of one text channel, with the file drop,
// the in-place editor, the image preview, the message actions and the pins and search panels. One instance
// per channel: changing the channel starts afresh, which clears the attachments, the drag state, the pins
// panel, the search and its author filter.
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { channelLeft, channelShown } from '../../core/messages/historyBounds';
import type { Attachment, ChannelMessage } from '../../core/messages/records';
import { joinChannel, leaveChannel } from '../../core/realtime/hub';
import { serverFocusTopic } from '../../core/servers/focusText';
import { canManageMessages, hasChannelPermission, maySendMessages } from '../../core/servers/permissions';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { MessageActionBar, type MessageRights } from '../actions/MessageActionBar';
import { PinsPanel } from '../actions/PinsPanel';
import { ReactionTray } from '../actions/ReactionTray';
import { SearchPanel } from '../actions/SearchPanel';
import { Composer } from '../composer/Composer';
import { MessageEditor } from '../composer/MessageEditor';
import { usePendingAttachments } from '../composer/usePendingAttachments';
import { ChannelHeader } from './ChannelHeader';
import { ImagePreviewDialog } from './ImagePreviewDialog';
import { Timeline } from './Timeline';
import { TypingLine } from './TypingLine';
import { useMentionDirectory } from './useMentionDirectory';
import './timeline.css';
import '../composer/composer.css';
import { warnFailure } from '../../core/diagnostics';
import type { OpenMember, OpenMemberMenu } from './RichContent';

export interface ChannelViewProps {
  serverId: string;
  channelId: string;
  /** Opens the member popout for an author or a mention. */
  onOpenMember?: OpenMember;
  /** Opens the member menu for an author. */
  onMemberMenu?: OpenMemberMenu;
}

const carriesFiles = (event: DragEvent) => Array.from(event.dataTransfer.types).includes('Files');

export function ChannelViewBody({ serverId, channelId, onOpenMember, onMemberMenu }: ChannelViewProps) {
  const { t } = useI18n();
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId) ?? null);
  const channels = useServerStore((state) => state.channels[serverId]);
  const channel = channels?.find((entry) => entry.id === channelId) ?? null;
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const directory = useMentionDirectory(serverId);
  const attachments = usePendingAttachments();
  const [editingId, setEditingId] = useState<string | null>(null);
  const [image, setImage] = useState<{ message: ChannelMessage; attachment: Attachment } | null>(null);
  const [search, setSearch] = useState('');
  const [authorId, setAuthorId] = useState<string | null>(null);
  const [pinsOpen, setPinsOpen] = useState(false);
  const [pinsRefresh, setPinsRefresh] = useState(0);
  const [dragDepth, setDragDepth] = useState(0);
  const composerArea = useRef<HTMLDivElement>(null);
  // Files are dropped only where the person may write.
  const mayWrite = maySendMessages(server, channel, userId);
  const hasFiles = (event: DragEvent) => mayWrite && carriesFiles(event);

  // The channel's realtime group is joined while the view shows it; once left, its history is bounded.
  useEffect(() => {
    channelShown(channelId);
    void joinChannel(channelId).catch((err: unknown) => warnFailure('[signalr] join channel failed', err));
    return () => {
      void leaveChannel(channelId).catch(() => undefined);
      channelLeft(channelId);
    };
  }, [channelId]);

  const focusText = useMemo(() => serverFocusTopic(channels ?? []) ?? t('app.page.serverFocusDefault'), [channels, t]);

  const reply = useCallback(
    (message: ChannelMessage) => {
      useChannelMessageStore.getState().setReplyTarget(channelId, message);
      composerArea.current?.querySelector<HTMLTextAreaElement>('.composer-input')?.focus();
    },
    [channelId],
  );
  const endEdit = useCallback(() => {
    setEditingId(null);
    composerArea.current?.querySelector<HTMLTextAreaElement>('.composer-input')?.focus();
  }, []);
  const editLast = useCallback(() => {
    const list = useChannelMessageStore.getState().messages.get(channelId) ?? [];
    for (let i = list.length - 1; i >= 0; i--) {
      if (list[i].authorId === userId && !list[i].isDeleted) {
        setEditingId(list[i].id);
        return;
      }
    }
  }, [channelId, userId]);

  const renderEditor = useCallback(
    (message: ChannelMessage) =>
      message.id === editingId ? <MessageEditor message={message} directory={directory} onDone={endEdit} /> : null,
    [editingId, directory, endEdit],
  );
  const manageMessages = canManageMessages(server, channel);
  const addReactions = hasChannelPermission(server, channel, 'AddReactions', userId);
  const manageReactions = hasChannelPermission(server, channel, 'ManageReactions', userId);
  const rights = useMemo<MessageRights>(
    () => ({ manageMessages, addReactions, manageReactions }),
    [manageMessages, addReactions, manageReactions],
  );
  const emojiSource = useMemo(() => ({ kind: 'server' as const, serverId }), [serverId]);
  const scope = useMemo(() => ({ kind: 'channel' as const, channelId, serverId }), [channelId, serverId]);
  const pinChanged = useCallback(() => setPinsRefresh((count) => count + 1), []);
  const editMessage = useCallback((message: ChannelMessage) => setEditingId(message.id), []);

  const renderActions = useCallback(
    (message: ChannelMessage) => (
      <MessageActionBar
        message={message}
        serverId={serverId}
        own={message.authorId === userId}
        rights={rights}
        emojiSource={emojiSource}
        onReply={reply}
        onEdit={editMessage}
        onPinChanged={pinChanged}
      />
    ),
    [serverId, userId, rights, emojiSource, reply, editMessage, pinChanged],
  );
  const renderReactions = useCallback(
    (message: ChannelMessage) =>
      rights.addReactions || message.reactions.length > 0 ? (
        <ReactionTray
          scope={scope}
          messageId={message.id}
          reactions={message.reactions}
          canAdd={rights.addReactions && !message.isDeleted}
          canManage={rights.manageReactions}
          emojiSource={emojiSource}
        />
      ) : null,
    [scope, rights, emojiSource],
  );
  const searchOpen = search !== '' || authorId !== null;
  const closeSearch = useCallback(() => {
    setSearch('');
    setAuthorId(null);
  }, []);
  const openImage = useCallback((message: ChannelMessage, attachment: Attachment) => setImage({ message, attachment }), []);

  return (
    <section
      className="channel-view"
      data-channel-id={channelId}
      onDragEnter={(event) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        setDragDepth((depth) => depth + 1);
      }}
      onDragLeave={(event) => {
        if (!hasFiles(event)) return;
        setDragDepth((depth) => Math.max(0, depth - 1));
      }}
      onDragOver={(event) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }}
      onDrop={(event) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        setDragDepth(0);
        attachments.add(Array.from(event.dataTransfer.files));
      }}
    >
      <ChannelHeader
        name={channel?.name ?? ''}
        description={channel?.topic || focusText}
        memberCount={server?.memberCount ?? 0}
        search={search}
        onSearchChange={setSearch}
        onSearchClear={closeSearch}
        pinsOpen={pinsOpen && !searchOpen}
        onTogglePins={() => {
          if (searchOpen) closeSearch();
          setPinsOpen((open) => !open || searchOpen);
        }}
      />
      {/* The pins and search panels lie over the timeline, under the header. */}
      <div className="channel-stage">
        <Timeline
          serverId={serverId}
          channelId={channelId}
          onOpenMember={onOpenMember}
          onMemberMenu={onMemberMenu}
          onOpenImage={openImage}
          renderEditor={renderEditor}
          renderActions={renderActions}
          renderReactions={renderReactions}
        />
        {searchOpen ? (
          <SearchPanel
            serverId={serverId}
            channelId={channelId}
            query={search}
            authorId={authorId}
            onAuthorChange={setAuthorId}
            onClose={closeSearch}
          />
        ) : (
          <PinsPanel serverId={serverId} channelId={channelId} open={pinsOpen} refresh={pinsRefresh} onClose={() => setPinsOpen(false)} />
        )}
      </div>
      <TypingLine scopeId={channelId} />
      <div ref={composerArea}>
        <Composer
          serverId={serverId}
          channelId={channelId}
          channelName={channel?.name ?? ''}
          attachments={attachments}
          onEditLast={editLast}
        />
      </div>
      {dragDepth > 0 ? (
        <div className="drop-overlay" aria-hidden="true">
          <strong>{t('chat.drop.title')}</strong>
          <span>{t('chat.drop.body')}</span>
        </div>
      ) : null}
      {image ? (
        <ImagePreviewDialog
          channelId={channelId}
          messageId={image.message.id}
          attachment={image.attachment}
          onClose={() => setImage(null)}
        />
      ) : null}
    </section>
  );
}
