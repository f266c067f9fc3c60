/*
 * Prepares a screen share without capturing anything itself. Page arguments are checked and turned
 * into a `ScreenShareRequest`, which the registered bridge command hands to the engine.
 * `plan_video` then fits a request to the real size of the source and derives the encoder
 * settings, and the track request builders serialize the announcements for the media server.
 * Nothing here keeps state between calls, apart from the engine reference held by the registered
 * handlers.
 */
#include "lib/voice/screen_share.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "livekit/livekit_signal.pb.h"

namespace vesmaro::voice {
namespace {

// Seconds between forced key frames; `plan_video` multiplies it by the frame rate to get a
// distance in frames.
constexpr int kKeyframeSeconds = 3;

// Sides are even for the encoder; a hair of slack keeps 1920.0 computed as 1919.9999 at 1920.
int even_floor(double value) { return std::max(2, static_cast<int>(std::floor(value / 2 + 1e-6)) * 2); }

// An integer argument within [low, high], else the bridge's argument error.
int bounded(const bridge::Call& call, std::string_view key, int low, int high, int fallback) {
  // Read as a double so that 30.0 passes as 30 while 29.97 is refused with the bridge's error
  // rather than silently cut. A missing argument gives `fallback`, which is not range-checked.
  auto value = call.optional_arg<double>(key);
  if (!value) return fallback;
  if (!std::isfinite(*value) || *value < low || *value > high || std::floor(*value) != *value) {
    bridge::args::fail(call.command(), key, "an integer from " + std::to_string(low) + " to " + std::to_string(high),
                       &call.args().at(std::string(key)));
  }
  // The cast cannot overflow, since the value is by now finite, whole and within two int bounds.
  return static_cast<int>(*value);
}

}  // namespace

std::string format_source_id(const ScreenSourceId& id) {
  return std::string(id.kind == ScreenSourceId::Kind::Monitor ? "monitor:" : "window:") + std::to_string(id.value);
}

// Inverse of `format_source_id`. Accepts an exact lower-case prefix followed by decimal digits and
// nothing else; it checks the form, not whether the source exists.
std::optional<ScreenSourceId> parse_source_id(std::string_view text) {
  ScreenSourceId id;
  std::string_view rest;
  if (text.starts_with("monitor:")) {
    id.kind = ScreenSourceId::Kind::Monitor;
    rest = text.substr(8);
  } else if (text.starts_with("window:")) {
    id.kind = ScreenSourceId::Kind::Window;
    rest = text.substr(7);
  } else {
    return std::nullopt;
  }
  if (rest.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id.value);
  // Both tests are needed: "window:12x" parses 12 without error but stops before the x, and a
  // number too large for 64 bits sets the error. A minus sign is refused too, as the value is
  // unsigned.
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  if (id.kind == ScreenSourceId::Kind::Window && id.value == 0) return std::nullopt;  // the root is no window
  return id;
}

const char* display_surface(ScreenSourceId::Kind kind) {
  return kind == ScreenSourceId::Kind::Monitor ? "monitor" : "window";
}

// Worked example: a 2560x1600 source in a 1920x1080 box has ratios 0.75 and 0.675. The smaller one
// wins, giving 1728x1080, which fills 0.9 of the box, so a 5,000,000 maximum becomes 4,500,000.
VideoPlan plan_video(const ScreenShareRequest& request, int source_width, int source_height, unsigned cores) {
  VideoPlan plan;
  plan.frame_rate = request.frame_rate;
  double scale = 1.0;
  if (source_width > 0 && source_height > 0) {
    // The 1.0 in the minimum prevents enlarging: a 640x360 window stays 640x360.
    scale = std::min(
        {1.0, static_cast<double>(request.width) / source_width, static_cast<double>(request.height) / source_height});
  } else {
    // With either side unknown, the requested box stands in for the source, and the scale stays 1.
    source_width = request.width;
    source_height = request.height;
  }
  plan.width = even_floor(source_width * scale);
  plan.height = even_floor(source_height * scale);
  // A small window needs fewer bits than the preset's full box; never under a floor that keeps text legible.
  double filled = static_cast<double>(plan.width) * plan.height / (static_cast<double>(request.width) * request.height);
  // A 320x180 window in a 1920x1080 box would get about 139,000 of 5,000,000 and is raised to
  // 300,000. The inner minimum keeps the floor from exceeding a request that is itself lower, such
  // as 100,000.
  plan.bitrate = std::max(std::min(request.max_bitrate, 300'000),
                          static_cast<int>(std::lround(request.max_bitrate * std::min(1.0, filled))));
  plan.keyframe_distance = std::max(1, request.frame_rate * kKeyframeSeconds);
  // Half the cores, from 1 to 4: 0 or 1 core still gives one thread, 6 give three, 16 give four.
  plan.threads = static_cast<int>(std::clamp(cores / 2, 1u, 4u));
  // The realtime encoder's speed: large or fast pictures take the fastest setting that still looks clean.
  double pixel_rate = static_cast<double>(plan.width) * plan.height * plan.frame_rate;
  // The comparison is strict, so 1280x720 at 30 frames stays at 6, while the same size at 60 or
  // 1920x1080 at 30 gets 8.
  plan.cpu_used = pixel_rate > 1280.0 * 720 * 30 ? 8 : 6;
  return plan;
}

// Width and height appear twice, for the track and for its single layer, and should be the planned
// size, not the source's. The values must not be negative, as the casts to unsigned would turn
// them into huge numbers.
std::string screen_video_track_request(const std::string& cid, int width, int height, int bitrate) {
  livekit::SignalRequest request;
  auto* add = request.mutable_add_track();
  add->set_cid(cid);
  add->set_name("screen_share");
  add->set_type(livekit::VIDEO);
  add->set_source(livekit::SCREEN_SHARE);
  add->set_width(static_cast<std::uint32_t>(width));
  add->set_height(static_cast<std::uint32_t>(height));
  auto* layer = add->add_layers();
  layer->set_quality(livekit::HIGH);
  layer->set_width(static_cast<std::uint32_t>(width));
  layer->set_height(static_cast<std::uint32_t>(height));
  layer->set_bitrate(static_cast<std::uint32_t>(bitrate));
  return request.SerializeAsString();
}

std::string screen_audio_track_request(const std::string& cid) {
  livekit::SignalRequest request;
  auto* add = request.mutable_add_track();
  add->set_cid(cid);
  add->set_name("screen_share_audio");
  add->set_type(livekit::AUDIO);
  add->set_source(livekit::SCREEN_SHARE_AUDIO);
  add->set_disable_dtx(true);
  return request.SerializeAsString();
}

ScreenShareRequest read_screen_share_request(const bridge::Call& call) {
  ScreenShareRequest request;
  request.source_id = call.optional_arg<std::string>("sourceId");
  // Checked here so that a malformed id fails as an argument error before the engine is asked to
  // start anything.
  if (request.source_id && !parse_source_id(*request.source_id)) {
    bridge::args::fail(call.command(), "sourceId", "a source id of screen_sources", &call.args().at("sourceId"));
  }
  // The fallbacks are the defaults already in `request`, so an omitted argument leaves its field
  // as it was.
  request.width = bounded(call, "width", 160, 7680, request.width);
  request.height = bounded(call, "height", 90, 4320, request.height);
  request.frame_rate = bounded(call, "frameRate", 1, 60, request.frame_rate);
  request.max_bitrate = bounded(call, "maxBitrate", 100'000, 20'000'000, request.max_bitrate);
  request.audio = call.optional_arg<bool>("audio").value_or(false);
  return request;
}

// The handlers hold `engine` by reference, so it must outlive their registration in the bridge.
void register_screen_share_commands(bridge::Bridge& bridge, ScreenShareEngine& engine) {
  using bridge::Call;
  using bridge::Json;
  using bridge::Reply;
  bridge.facility("voice", "screen_sources", bridge::Run::Main,
                  [&engine](Call&) -> Json { return engine.screen_sources(); });
  // Arguments are read before the engine is called, so a bad one means no share is begun. The
  // engine receives the reply and answers through it, possibly later.
  bridge.facility_deferred("voice", "start_screen_share", [&engine](Call& call, Reply reply) {
    engine.start_screen_share(read_screen_share_request(call), reply);
  });
  bridge.facility_deferred("voice", "stop_screen_share",
                           [&engine](Call&, Reply reply) { engine.stop_screen_share(reply); });
}

}  // namespace vesmaro::voice
