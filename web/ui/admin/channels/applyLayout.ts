// Applying a new channel layout: the store shows it at once, then the service is told. While a reorder
// runs (`useChannelReorderStore`) no other drag starts and a drop is ignored; a failure restores the
// service's order by reloading.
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
    const done = await attempt(() => serverApi.reorderChannelLayout(serverId, layoutRequest(layout)), 'channelSidebar.reorderFailed', 'channels');
    if (!done) await reloadStructure(serverId);
  } finally {
    useChannelReorderStore.getState().setReordering(false);
  }
}

