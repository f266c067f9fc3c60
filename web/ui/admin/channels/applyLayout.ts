// Applying a new channel layout: the store shows it at once, then the service is told. While a reorder
// runs (`useChannelReorderStore`) no other drag starts and a drop is ignored; a keyboard step waits its turn
// instead, so quick Alt+Arrow presses are all kept. A failure restores the service's order by reloading.
import { serverApi } from '../../../core/api';
import { useChannelReorderStore } from '../../../core/servers/channelReorder';
import { useServerStore } from '../../../core/servers/serverStore';
import { attempt, reloadStructure } from '../adminActions';
import { layoutRequest, type ChannelLayoutState } from '../../../core/servers/channelLayout';

/** Writes the layout to the store and sends it; resolves once the service answered (or the reload ran). */
export async function applyLayout(serverId: string, layout: ChannelLayoutState): Promise<void> {
  const reorder = useChannelReorderStore.getState();
  if (reorder.reordering) return;
  const store = useServerStore.getState();
  store.setCategories(serverId, layout.categories);
  store.setChannels(serverId, layout.channels);
  reorder.setReordering(true);
  try {
    const done = await attempt(
      () => serverApi.reorderChannelLayout(serverId, layoutRequest(layout)),
      'channelSidebar.reorderFailed',
      'channels',
    );
    if (!done) await reloadStructure(serverId);
  } finally {
    useChannelReorderStore.getState().setReordering(false);
  }
}

/**
 * Waits until no layout save runs, then applies what `next` makes of the layout shown at that moment (a step
 * worked out from the layout of the step before it). Nothing is sent when `next` finds no move.
 */
export async function applyLayoutInTurn(serverId: string, next: () => ChannelLayoutState | null): Promise<void> {
  while (useChannelReorderStore.getState().reordering) await reorderFinished();
  const layout = next();
  if (layout) await applyLayout(serverId, layout);
}

function reorderFinished(): Promise<void> {
  return new Promise((resolve) => {
    const stop = useChannelReorderStore.subscribe((state) => {
      if (state.reordering) return;
      stop();
      resolve();
    });
  });
}
