#pragma once
// Remote video for the page. The room engine receives a remote video track only while the page watches it
// (the stream view is open): the server is asked to pause a video track nobody watches and to resume it when
// somebody does. The depayloaded frames of a watched track go to the page's decoder (WebCodecs VideoDecoder)
// on the bridge channel the page passed to "watch", each as one message:
//
//   {"codec": "vp8", "key": bool, "timestamp": microseconds, "width"/"height" (keyframes), "data": base64,
//    "sentAt": milliseconds since the epoch when the host sent it}
//
// A decoder can start only at a keyframe: after a watch begins (or the page asks for one after a decoder
// error) the frames before the next keyframe are dropped, and the engine asks the sender for a keyframe
// (a picture loss indication) at once and again while deltas keep coming, at most every kKeyframeSpacingMs.
//
// Portable: no GStreamer here. VideoWatches is safe to use from the streaming threads and the main thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lib/bridge/bridge.h"

namespace vesmaro::voice {

inline constexpr std::int64_t kKeyframeSpacingMs = 500;

// What a VP8 frame's header says (RFC 6386, 9.1): keyframe or not, and a keyframe's picture size.
struct Vp8Frame {
  bool keyframe = false;
  int width = 0;
  int height = 0;
};

// Reads the frame tag (and a keyframe's start code and size); nothing for data that is not a VP8 frame.
std::optional<Vp8Frame> read_vp8_frame(std::span<const std::uint8_t> data);

// The page message of one frame (see above).
bridge::Json video_frame_message(const Vp8Frame& frame, std::span<const std::uint8_t> data, std::int64_t timestamp_us,
                                 std::int64_t sent_ms);

// The signal request that pauses (`disabled`) or resumes a subscribed track.
std::string track_setting_request(const std::string& track_sid, bool disabled);

class VideoWatches {
 public:
  // What the engine does about a frame that arrived.
  struct Decision {
    bool forward = false;           // send it to the watcher's channel
    bool request_keyframe = false;  // ask the sender for a keyframe now
  };

  // The page watches `track_sid` through `frames` (replacing an earlier watcher of it). The engine then tells
  // the server to resume the track, whatever it was told before, and asks for a keyframe.
  void watch(const std::string& track_sid, bridge::Channel frames);
  // The watcher on `frames` stops watching (a watcher that was replaced meanwhile changes nothing). True when
  // the server must be told to pause the track.
  bool unwatch(const std::string& track_sid, std::uint64_t frames);
  // A subscribed video track the server announced: true when it must be paused (nobody watches it yet).
  // Each track is answered once (a publication's track id is never reused).
  bool offered(const std::string& track_sid);
  // The watcher's decoder needs a keyframe (it started again after an error): deltas are dropped until one.
  void want_keyframe(const std::string& track_sid);

  // A frame of `track_sid` arrived at `now_ms`.
  Decision on_frame(const std::string& track_sid, bool keyframe, std::int64_t now_ms);
  // The watcher's channel, when the track is watched.
  std::optional<bridge::Channel> watcher(const std::string& track_sid) const;
  bool watched(const std::string& track_sid) const;
  void clear();

 private:
  struct Watch {
    bridge::Channel frames;
    bool waiting_for_keyframe = true;
    std::optional<std::int64_t> last_request_ms;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Watch> watches_;
  std::set<std::string> paused_;  // tracks the server was asked to pause
  std::set<std::string> known_;   // tracks offered so far
};

}  // namespace vesmaro::voice
