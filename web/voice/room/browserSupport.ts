// Whether voice rooms can run in this page: the browser backend needs the page's WebRTC.

/** Null where the page has WebRTC, else the dictionary key that says voice needs the browser mode. */
export function browserVoiceUnavailable(): string | null {
  return typeof RTCPeerConnection === 'function' ? null : 'voice.service.browserModeRequired';
}
