#pragma once
// Screen sharing from the host's room engine, the portable half: what the page asks for, what the capture
// and encoder are set to, the track requests that announce the share to the media server, and the bridge
// operations of the "voice" facility that carry it.
//
//   screen_sources {}  -> {system, sources: [{id, kind, label, width, height}]}
//                         system true: the desktop's own picker chooses (the ScreenCast portal); sources empty
//   start_screen_share {sourceId|null, width, height, frameRate, maxBitrate, audio}
//                      -> {videoTrackSid, audioTrackSid|null, displaySurface, width, height}
//                         or {cancelled: true} when the user closed the desktop's picker
//   stop_screen_share {} -> null
//
// The engine adds the event {"type":"screenShareEnded","reason":...} when the share ends without being asked
// to (the shared window closed, the portal session ended, the capture failed).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/bridge/bridge.h"

namespace vesmaro::voice {

inline constexpr const char* kFailureScreenNotConnected = "Ekran paylaşımı için bir ses odasına bağlı değilsiniz.";
inline constexpr const char* kFailureScreenBusy = "Ekran paylaşımı zaten başlatılıyor.";
inline constexpr const char* kFailureScreenSourceGone = "Paylaşılacak ekran ya da pencere bulunamadı.";
inline constexpr const char* kFailureScreenCapture = "Ekran yakalanamadı.";
inline constexpr const char* kFailureScreenRefused = "Ses sunucusu ekran paylaşımına izin vermedi.";

// A source the picker offers, by an id that says how to capture it.
struct ScreenSourceId {
  enum class Kind { Monitor, Window };
  Kind kind = Kind::Monitor;
  std::uint64_t value = 0;  // monitor index, or the X window id
};

std::string format_source_id(const ScreenSourceId& id);
// "monitor:<n>" or "window:<decimal id>"; nothing for anything else.
std::optional<ScreenSourceId> parse_source_id(std::string_view text);
// What a captured video track reports as its display surface.
const char* display_surface(ScreenSourceId::Kind kind);

// What the page asks for: the preset's box, rate and bitrate, and the source (none: the system picker).
struct ScreenShareRequest {
  std::optional<std::string> source_id;
  int width = 1920;
  int height = 1080;
  int frame_rate = 30;
  int max_bitrate = 5'000'000;
  bool audio = false;
};

// What the encoder gets for a source of `source_width` x `source_height`.
struct VideoPlan {
  int width = 0;  // the source scaled to fit the preset's box, never up, even sides
  int height = 0;
  int frame_rate = 30;
  int bitrate = 0;            // bit/s, the preset's maximum scaled by the share of the box the picture fills
  int keyframe_distance = 0;  // frames between forced key frames
  int threads = 1;
  int cpu_used = 8;  // vp8enc speed: higher is faster and coarser
};

VideoPlan plan_video(const ScreenShareRequest& request, int source_width, int source_height, unsigned cores);

// The track requests of a share, as signal frames: the VP8 video as SCREEN_SHARE with its one layer, and the
// system sound as SCREEN_SHARE_AUDIO (no DTX: a quiet desktop still streams).
std::string screen_video_track_request(const std::string& cid, int width, int height, int bitrate);
std::string screen_audio_track_request(const std::string& cid);

// What the platform's engine offers for screen sharing; every call runs on the main thread.
class ScreenShareEngine {
 public:
  virtual ~ScreenShareEngine() = default;
  virtual bridge::Json screen_sources() = 0;
  virtual void start_screen_share(const ScreenShareRequest& request, bridge::Reply reply) = 0;
  virtual void stop_screen_share(bridge::Reply reply) = 0;
};

// Reads start_screen_share's arguments; a value out of its range is the bridge's argument error.
ScreenShareRequest read_screen_share_request(const bridge::Call& call);

void register_screen_share_commands(bridge::Bridge& bridge, ScreenShareEngine& engine);

}  // namespace vesmaro::voice
