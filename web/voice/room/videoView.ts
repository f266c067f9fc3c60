// How a view shows a video track of the room, whichever backend carries it: the page's media track in a
// video element, or the backend's own drawing (the desktop host decodes remote video into a canvas).
import { warnFailure } from '../../core/diagnostics';
import type { RoomTrack, VideoView } from './room';

/** Whether `track` can be shown at all. */
export function canShowVideo(track: RoomTrack | null): track is RoomTrack {
  return !!track && (!!track.showVideo || track.mediaStreamTrack !== null);
}

/**
 * A view of `track` with the class `className`: playing inline and at once, muted when `muted` (the own
 * stream). Null when the track cannot be shown.
 */
export function showVideo(track: RoomTrack | null, className: string, muted: boolean): VideoView | null {
  if (!canShowVideo(track)) return null;
  if (track.showVideo) {
    const view = track.showVideo();
    view.element.classList.add(className);
    return view;
  }
  const video = document.createElement('video');
  video.className = className;
  video.autoplay = true;
  video.playsInline = true;
  video.muted = muted;
  video.srcObject = new MediaStream([track.mediaStreamTrack!]);
  void video.play().catch((error: unknown) => warnFailure('[voice] stream playback did not start', error));
  return {
    element: video,
    dispose() {
      video.pause();
      video.srcObject = null;
      video.remove();
    },
  };
}
