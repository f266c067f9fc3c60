// The channel view as the workspace mounts it: loaded with the main script, so the first channel is not held back
// behind a placeholder while its code arrives (React keeps content back for a while after a placeholder showed);
// each channel gets a fresh view.
import { ChannelViewBody, type ChannelViewProps } from './ChannelViewBody';

/** The centre of the server workspace while a text channel is open: header, timeline, typing line, composer. */
export function ChannelView(props: ChannelViewProps) {
  return <ChannelViewBody key={props.channelId} {...props} />;
}
