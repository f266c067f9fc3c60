/*
 * Builds the GStreamer bin that turns one remote VP8 track into messages for its watcher.
 * make_video_branch ties an appsink to a heap-allocated Receiver. From then on the sink's
 * streaming thread runs on_sample for new samples: the frame is parsed, VideoWatches decides
 * whether to ask for a keyframe and whether to forward, and a forwarded frame goes to the track's
 * current watcher. receives_video is the test to make on a pad's caps before building the branch.
 */
#include "platform/linux/video_receiver.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <chrono>
#include <span>

namespace vesmaro::platform {
namespace {

struct Receiver {
  std::string track_sid;
  voice::VideoWatches* watches = nullptr;
};

// Wall clock, stamped into the outgoing message. on_frame gets steady_ms instead, which cannot
// jump when the system time is changed.
std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Streaming thread.
GstFlowReturn on_sample(GstAppSink* sink, gpointer data) {
  auto* receiver = static_cast<Receiver*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    std::span<const std::uint8_t> bytes(map.data, map.size);
    auto frame = voice::read_vp8_frame(bytes);
    if (frame) {
      auto decision = receiver->watches->on_frame(receiver->track_sid, frame->keyframe, steady_ms());
      // Asking for a keyframe and forwarding are separate answers, so a frame can trigger the
      // request and still be dropped.
      if (decision.request_keyframe) {
        gst_element_send_event(GST_ELEMENT(sink),
                               gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
      }
      if (decision.forward) {
        if (auto frames = receiver->watches->watcher(receiver->track_sid)) {
          GstClockTime pts = GST_BUFFER_PTS(buffer);
          // GStreamer counts in nanoseconds: a PTS of 2000000 becomes 2000 microseconds. A buffer
          // without a PTS is sent as 0.
          std::int64_t timestamp_us = GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts / 1000) : 0;
          frames->send(voice::video_frame_message(*frame, bytes, timestamp_us, wall_ms()));
        }
      }
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace

bool receives_video(GstCaps* caps) {
  if (!caps || gst_caps_is_empty(caps)) return false;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const char* media = gst_structure_get_string(s, "media");
  const char* encoding = gst_structure_get_string(s, "encoding-name");
  return media && std::string(media) == "video" && encoding && g_ascii_strcasecmp(encoding, "VP8") == 0;
}

GstElement* make_video_branch(const std::string& track_sid, voice::VideoWatches& watches) {
  GError* error = nullptr;
  // The depayloader asks for a keyframe itself when packets are lost; frames stay whole (no partitions).
  GstElement* bin = gst_parse_bin_from_description(
      "rtpvp8depay request-keyframe=true wait-for-keyframe=true ! "
      "appsink name=sink sync=false async=false max-buffers=8 drop=true",
      TRUE, &error);
  if (!bin) {
    g_warning("[voice] video branch not built: %s", error ? error->message : "?");
    g_clear_error(&error);
    return nullptr;
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "sink");
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = on_sample;
  // The sink owns the Receiver from here on; its destroy notify deletes it together with the
  // callbacks.
  auto* receiver = new Receiver{track_sid, &watches};
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, receiver,
                             [](gpointer data) { delete static_cast<Receiver*>(data); });
  gst_object_unref(sink);
  return bin;
}

}  // namespace vesmaro::platform
