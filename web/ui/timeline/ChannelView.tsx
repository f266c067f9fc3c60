import { useServerStore } from '../../core/servers/serverStore';

export interface ChannelViewProps {
  serverId: string;
  channelId: string;
}

/** The centre of the server workspace while a text channel is open: header, timeline, typing line, composer. */
export function ChannelView({ serverId, channelId }: ChannelViewProps) {
  const channel = useServerStore((state) => state.channels[serverId]?.find((entry) => entry.id === channelId) ?? null);
  return (
    <section className="channel-view" data-channel-id={channelId}>
      <header className="channel-header">
        <span className="channel-header-hash" aria-hidden="true">
          #
        </span>
        <h2 className="channel-header-name">{channel?.name ?? ''}</h2>
      </header>
    </section>
  );
}
