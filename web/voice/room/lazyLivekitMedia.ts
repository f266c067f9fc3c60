// The browser backend of voice rooms with livekit-client loaded on the first join, so that the library stays
// out of the start-up script; the engine awaits `load` before it creates a room.
import { browserVoiceUnavailable } from './browserSupport';
import type { VoiceMedia } from './room';

let loaded: VoiceMedia | null = null;
let loading: Promise<VoiceMedia> | null = null;

function load(): Promise<VoiceMedia> {
  loading ??= import('./livekitRoom').then(
    (module) => (loaded = module.livekitMedia),
    (error: unknown) => {
      // A failed fetch (an update replaced the files, say) is tried again by the next join.
      loading = null;
      throw error;
    },
  );
  return loading;
}

export const lazyLivekitMedia: VoiceMedia = {
  unavailableReason: browserVoiceUnavailable,
  load: async () => {
    await load();
  },
  acceptsPageTracks: true,
  createRoom(options) {
    if (!loaded) throw new Error('the media library is not loaded yet');
    return loaded.createRoom(options);
  },
  async createLocalAudioTrack(options) {
    return (await load()).createLocalAudioTrack(options);
  },
};
