#pragma once
// Screen sharing for the room engine: what can be shared (the X11 display's screens and windows, or the
// desktop's ScreenCast portal on Wayland), the capture and encode branches in the room's pipeline, and the
// system sound without the app's own playback.

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/bridge/bridge.h"
#include "lib/voice/screen_share.h"
#include "platform/linux/screencast_portal.h"

namespace vesmaro::platform {

// The screens and windows of the X11 display the app runs on (empty on another display).
std::vector<CaptureOrigin> x11_capture_sources();
// While a share records the system sound, the output the app's own playback must stay on (the default
// output is the share's sink then); empty otherwise. Any thread.
std::string pinned_playback_output();
// The sink a share records the system sound from: no device to offer for playback (the app would hear itself).
bool is_screen_share_sink(const std::string& name);
// Whether the app runs on Wayland, where only the desktop's portal may choose and capture.
bool wayland_session();

// What the share needs from the room session that holds it.
struct ScreenShareHooks {
  std::function<void(const std::string& frame)> send;  // a signal request
  std::function<void()> renegotiate;                   // a new publisher offer (sections changed or ready)
  std::function<void(bridge::Json event)> emit;        // an event for the page
};

class ScreenCapture;

// The share of one room session: at most one at a time. Main thread only.
class ScreenShareSender {
 public:
  explicit ScreenShareSender(ScreenShareHooks hooks);
  ~ScreenShareSender();

  static bridge::Json sources();
  // Chooses (the portal on Wayland when no source is given), builds the branches and asks the server for
  // the tracks; `reply` completes once the server accepted them.
  void start(GstElement* pipeline, GstElement* publisher, const voice::ScreenShareRequest& request,
             bridge::Reply reply);
  // Ends the share the page asked to end (no event).
  void stop();
  // The room ends: everything goes, a pending start fails.
  void close();

  // The publisher offer waits until the share's sections have caps.
  bool sections_ready() const;
  // mid -> track id of the share's sections, for the publisher offer.
  void add_track_ids(std::map<std::string, std::string>& track_ids) const;
  // The server answered a track request; false when `cid` is not the share's.
  bool track_published(const std::string& cid, const std::string& track_sid);
  bool track_refused(const std::string& cid, const std::string& why);
  // A pipeline error from one of the share's elements ends it; false when it came from elsewhere.
  bool pipeline_error(GstObject* origin, const std::string& text);

 private:
  void begin(const CaptureOrigin& origin);
  void end(const char* failure, const std::string& reason);
  void maybe_resolve();
  bool owns_track(const std::string& cid) const;  // a track request of this share
  static gboolean on_first_picture_timeout(gpointer data);

  static constexpr int kFirstPictureS = 10;

  ScreenShareHooks hooks_;
  GstElement* pipeline_ = nullptr;
  GstElement* publisher_ = nullptr;
  voice::ScreenShareRequest request_;
  std::optional<bridge::Reply> reply_;
  std::unique_ptr<PortalScreenCast> portal_;
  std::unique_ptr<ScreenCapture> capture_;
  std::string video_cid_, audio_cid_, video_sid_, audio_sid_;
  std::string surface_;
  int width_ = 0, height_ = 0;
  int generation_ = 0;
  guint first_picture_timer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vesmaro::platform
