// The channel view as the workspace mounts it. Its code (the virtual list, the composer) loads on first use,
// so the start-up script stays small; each channel gets a fresh view.
import { lazy, Suspense } from 'react';
import type { ChannelViewProps } from './ChannelViewBody';

const ChannelViewBody = lazy(() => import('./ChannelViewBody').then((module) => ({ default: module.ChannelViewBody })));

/** The centre of the server workspace while a text channel is open: header, timeline, typing line, composer. */
export function ChannelView(props: ChannelViewProps) {
  return (
    <Suspense fallback={<section className="channel-view is-loading" aria-busy="true" />}>
      <ChannelViewBody key={props.channelId} {...props} />
    </Suspense>
  );
}
