import { useServerStore } from '../../core/servers/serverStore';

/** Stands in for the channel view (timeline and composer) until it is part of the app: the channel's header. */
export function ChannelView({ serverId, channelId }: { serverId: string; channelId: string }) {
  const channel = useServerStore((state) => state.channels[serverId]?.find((entry) => entry.id === channelId));
  if (!channel) return null;
  return (
    <section className="channel-view-placeholder" aria-labelledby="channel-view-title">
      <header className="channel-view-head">
        <h1 id="channel-view-title">
          <span aria-hidden="true"># </span>
          {channel.name}
        </h1>
        {channel.topic ? <p className="muted">{channel.topic}</p> : null}
      </header>
    </section>
  );
}
