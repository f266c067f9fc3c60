#pragma once
// The microphone's level for the settings' meter: read from a GStreamer `level` element's messages, either in
// the call's microphone branch or, outside a call, in a small capture of its own (LevelMeter).

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vesmaro::voice {
class DenoiseStream;
}

namespace vesmaro::platform {

// How often a `level` element reports (ns): about 20 times a second is enough for a meter.
inline constexpr guint64 kMeterIntervalNs = 50'000'000;

struct Level {
  double rms = -200;  // dBFS of the first channel
  double peak = -200;
};

// The level of a `level` element's message, or nothing for any other message.
std::optional<Level> read_level_message(GstMessage* message);

// RNNoise in place on the buffers that pass `pad` while `enabled` says so (the capture's streaming thread).
// The probe owns `stream`; it goes with the pad's element.
void add_denoise_probe(GstPad* pad, std::unique_ptr<voice::DenoiseStream> stream, std::function<bool()> enabled = {});

// A capture of the chosen microphone (pulsesrc) into a `level` element, for as long as the object lives.
class LevelMeter {
 public:
  using Listener = std::function<void(const Level&)>;
  // Nothing when the device cannot be opened (said in a warning).
  static std::unique_ptr<LevelMeter> start(const std::optional<std::string>& device, bool noise_suppression,
                                           Listener listener);
  ~LevelMeter();
  LevelMeter(const LevelMeter&) = delete;
  LevelMeter& operator=(const LevelMeter&) = delete;

  const std::optional<std::string>& device() const { return device_; }
  bool noise_suppression() const { return noise_suppression_; }

 private:
  LevelMeter() = default;
  static gboolean on_bus(GstBus*, GstMessage* message, gpointer data);

  GstElement* pipeline_ = nullptr;
  guint bus_watch_ = 0;
  std::optional<std::string> device_;
  bool noise_suppression_ = false;
  Listener listener_;
};

}  // namespace vesmaro::platform
