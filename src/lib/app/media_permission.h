#pragma once
// Which capture requests of a page the window grants.

namespace vesmaro::app {

struct MediaRequest {
  bool microphone = false;
  bool camera = false;
  bool display = false;      // screen or window capture
  bool device_list = false;  // enumerating devices with their labels
};

// The app's own page may use the microphone (voice rooms), capture the display (screen sharing) and list
// devices; the camera is refused, since nothing uses it. Any other page gets nothing.
bool allow_media_request(bool own_page, const MediaRequest& request);

}  // namespace vesmaro::app
