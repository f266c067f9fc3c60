// Applying a new channel layout: the store shows it at once, then the service is told. While a reorder
// runs no other drag starts and a drop is ignored; a failure restores the service's order by reloading.
import { serverApi } from '../../../core/api';
import { useServerStore } from '../../../core/servers/serverStore';
import { attempt, reloadStructure } from '../adminActions';
import { layoutRequest, type ChannelLayoutState } from '../../../core/servers/channelLayout';

let reordering = false;
const listeners = new Set<() => void>();

export function isReordering(): boolean {
  return reordering;
}

export function subscribeReordering(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function setReordering(value: boolean): void {
  reordering = value;
  for (const listener of listeners) listener();
}

/** Writes the layout to the store and sends it; resolves once the service answered (or the reload ran). */
export async function applyLayout(serverId: string, layout: ChannelLayoutState): Promise<void> {
  if (reordering) return;
  const store = useServerStore.getState();
  store.setCategories(serverId, layout.categories);
  store.setChannels(serverId, layout.channels);
  setReordering(true);
  try {
    const done = await attempt(() => serverApi.reorderChannelLayout(serverId, layoutRequest(layout)), 'channelSidebar.reorderFailed', 'channels');
    if (!done) await reloadStructure(serverId);
  } finally {
    setReordering(false);
  }
}

