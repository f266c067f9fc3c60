/*
 * Reads VP8 frame headers, builds the page's frame messages and the server's pause requests, and
 * keeps the per-track state that decides which frames reach the page. One mutex guards the three
 * containers; the class's methods lock it and do not call one another, as it is not recursive. A
 * track moves between watches_ and paused_ as watching starts and ends, while known_ remembers
 * those already answered for. on_frame only returns a decision, so sending the frame or the
 * keyframe request happens in the caller, after the lock is released.
 */
#include "lib/voice/video_watch.h"

#include <sodium.h>

#include "livekit/livekit_signal.pb.h"

namespace vesmaro::voice {

std::optional<Vp8Frame> read_vp8_frame(std::span<const std::uint8_t> data) {
  if (data.size() < 3) return std::nullopt;
  // The frame tag: bit 0 is the frame type (0 = keyframe), bits 1-3 the version (0..3).
  if (((data[0] >> 1) & 0x7) > 3) return std::nullopt;
  Vp8Frame frame;
  frame.keyframe = (data[0] & 0x1) == 0;
  if (!frame.keyframe) return frame;
  // A keyframe header takes 10 bytes: 3 of tag, 3 of start code and 2 for each dimension. The
  // length test comes first to keep the indexing in range.
  if (data.size() < 10 || data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a) return std::nullopt;
  // 14 bits of size, 2 bits of upscaling hint each.
  frame.width = (data[6] | (data[7] << 8)) & 0x3fff;
  // Low byte first: 0xd0 0x42 reads as 0x42d0, and the mask drops the hint to leave 0x2d0, a
  // height of 720.
  frame.height = (data[8] | (data[9] << 8)) & 0x3fff;
  if (frame.width == 0 || frame.height == 0) return std::nullopt;
  return frame;
}

bridge::Json video_frame_message(const Vp8Frame& frame, std::span<const std::uint8_t> data, std::int64_t timestamp_us,
                                 std::int64_t sent_ms) {
  // The length macro counts the NUL that sodium writes, so 3 bytes of data take 5 characters here
  // and 4 after the resize.
  std::string text(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data.data(), data.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  bridge::Json message = {{"codec", "vp8"},
                          {"key", frame.keyframe},
                          {"timestamp", timestamp_us},
                          {"data", std::move(text)},
                          {"sentAt", sent_ms}};
  if (frame.keyframe) {
    message["width"] = frame.width;
    message["height"] = frame.height;
  }
  return message;
}

std::string track_setting_request(const std::string& track_sid, bool disabled) {
  livekit::SignalRequest request;
  auto* setting = request.mutable_track_setting();
  setting->add_track_sids(track_sid);
  setting->set_disabled(disabled);
  return request.SerializeAsString();
}

void VideoWatches::watch(const std::string& track_sid, bridge::Channel frames) {
  std::lock_guard lock(mutex_);
  Watch watch;
  watch.frames = std::move(frames);
  // A fresh entry waits for a keyframe and has no request time, so the first delta after it is
  // dropped and triggers a request at once.
  watches_[track_sid] = std::move(watch);
  // A track watched before it is announced counts as known, so a later offered does not pause it.
  known_.insert(track_sid);
  paused_.erase(track_sid);
}

bool VideoWatches::unwatch(const std::string& track_sid, std::uint64_t frames) {
  std::lock_guard lock(mutex_);
  auto found = watches_.find(track_sid);
  if (found == watches_.end() || found->second.frames.id() != frames) return false;
  watches_.erase(found);
  return paused_.insert(track_sid).second;
}

bool VideoWatches::offered(const std::string& track_sid) {
  std::lock_guard lock(mutex_);
  if (!known_.insert(track_sid).second) return false;
  if (watches_.count(track_sid)) return false;
  return paused_.insert(track_sid).second;
}

void VideoWatches::want_keyframe(const std::string& track_sid) {
  std::lock_guard lock(mutex_);
  auto found = watches_.find(track_sid);
  if (found == watches_.end()) return;
  found->second.waiting_for_keyframe = true;
  // Without a last request time the next delta asks immediately, even within the spacing of an
  // earlier request.
  found->second.last_request_ms.reset();
}

VideoWatches::Decision VideoWatches::on_frame(const std::string& track_sid, bool keyframe, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Decision decision;
  auto found = watches_.find(track_sid);
  if (found == watches_.end()) return decision;
  Watch& watch = found->second;
  if (keyframe) {
    watch.waiting_for_keyframe = false;
    decision.forward = true;
    return decision;
  }
  if (!watch.waiting_for_keyframe) {
    decision.forward = true;
    return decision;
  }
  // With deltas at 1000, 1300 and 1500 ms and no keyframe between, requests go out at 1000 and
  // 1500 only.
  if (!watch.last_request_ms || now_ms - *watch.last_request_ms >= kKeyframeSpacingMs) {
    watch.last_request_ms = now_ms;
    decision.request_keyframe = true;
  }
  return decision;
}

std::optional<bridge::Channel> VideoWatches::watcher(const std::string& track_sid) const {
  std::lock_guard lock(mutex_);
  auto found = watches_.find(track_sid);
  if (found == watches_.end()) return std::nullopt;
  return found->second.frames;
}

bool VideoWatches::watched(const std::string& track_sid) const {
  std::lock_guard lock(mutex_);
  return watches_.count(track_sid) != 0;
}

void VideoWatches::clear() {
  std::lock_guard lock(mutex_);
  watches_.clear();
  paused_.clear();
  known_.clear();
}

}  // namespace vesmaro::voice
