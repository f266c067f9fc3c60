/*
 * Measures microphone loudness through a small GStreamer pipeline, and provides two helpers, one
 * that reads level messages and one that denoises buffers in place on a pad. Audio is captured,
 * optionally denoised by a pad probe, then measured by the level element, which posts its readings
 * on the pipeline's bus. A bus watch turns each reading into a Level and hands it to the listener.
 * The meter object owns the pipeline and the watch, and destroying it ends both.
 */
#include "platform/linux/voice_meter.h"

#include <cstdint>
#include <span>

#include "lib/voice/denoiser.h"

namespace vesmaro::platform {

std::optional<Level> read_level_message(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return std::nullopt;
  const GstStructure* s = gst_message_get_structure(message);
  if (!s || !gst_structure_has_name(s, "level")) return std::nullopt;
  // The level element of GStreamer 1.22 posts GValueArrays (deprecated in GLib, still what it sends).
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  auto first = [s](const char* field) -> double {
    // Only the first channel is read, which is the whole signal for the mono meter. A missing,
    // empty or wrongly typed field yields -200 dB, in effect silence.
    const GValue* list = gst_structure_get_value(s, field);
    if (!list || !G_VALUE_HOLDS(list, g_value_array_get_type())) return -200;
    auto* array = static_cast<GValueArray*>(g_value_get_boxed(list));
    const GValue* value = array && array->n_values > 0 ? g_value_array_get_nth(array, 0) : nullptr;
    return value && G_VALUE_HOLDS_DOUBLE(value) ? g_value_get_double(value) : -200;
  };
  G_GNUC_END_IGNORE_DEPRECATIONS
  return Level{first("rms"), first("peak")};
}

namespace {
struct DenoiseProbe {
  std::unique_ptr<voice::DenoiseStream> stream;
  std::function<bool()> enabled;
};
}  // namespace

// The pad must carry S16 samples. The probe owns the stream and the callback, and GStreamer frees
// them through the destroy notify when the probe goes away. An empty callback means denoising is
// always on; otherwise it is asked for every buffer, on the thread that pushes the data.
void add_denoise_probe(GstPad* pad, std::unique_ptr<voice::DenoiseStream> stream, std::function<bool()> enabled) {
  auto* probe = new DenoiseProbe{std::move(stream), std::move(enabled)};
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* self = static_cast<DenoiseProbe*>(data);
        if (self->enabled && !self->enabled()) return GST_PAD_PROBE_OK;
        // This may return a copy and drop the old reference, so the result must go back into the
        // probe info or downstream would get a stale pointer.
        GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_PAD_PROBE_OK;
        // Bytes become 16-bit samples: 20 ms of 48 kHz mono is 1920 bytes, so 960 samples.
        self->stream->process(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(map.data), map.size / 2));
        gst_buffer_unmap(buffer, &map);
        return GST_PAD_PROBE_OK;
      },
      probe, [](gpointer data) { delete static_cast<DenoiseProbe*>(data); });
}

std::unique_ptr<LevelMeter> LevelMeter::start(const std::optional<std::string>& device, bool noise_suppression,
                                              Listener listener) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      "pulsesrc name=src latency-time=20000 ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
      "level name=meter ! fakesink sync=false",
      &error);
  if (!pipeline) {
    g_warning("[voice] the microphone meter was not built: %s", error ? error->message : "?");
    g_clear_error(&error);
    return nullptr;
  }
  // The parser can return a pipeline and still set an error for a recoverable problem.
  g_clear_error(&error);
  std::unique_ptr<LevelMeter> meter(new LevelMeter());
  meter->pipeline_ = pipeline;
  meter->device_ = device;
  meter->noise_suppression_ = noise_suppression;
  meter->listener_ = std::move(listener);
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  GstElement* level = gst_bin_get_by_name(GST_BIN(pipeline), "meter");
  if (device && !device->empty()) g_object_set(src, "device", device->c_str(), nullptr);
  g_object_set(src, "client-name", "Vesmaro", nullptr);
  g_object_set(level, "interval", kMeterIntervalNs, "post-messages", TRUE, nullptr);
  if (noise_suppression) {
    if (auto denoiser = voice::Denoiser::create()) {
      // Probing the sink pad puts denoising ahead of the measurement, so the levels describe the
      // cleaned signal. Without a denoiser the meter runs on raw audio.
      GstPad* pad = gst_element_get_static_pad(level, "sink");
      add_denoise_probe(pad, std::make_unique<voice::DenoiseStream>(std::move(denoiser)));
      gst_object_unref(pad);
    }
  }
  gst_object_unref(src);
  gst_object_unref(level);
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
  meter->bus_watch_ = gst_bus_add_watch(bus, on_bus, meter.get());
  gst_object_unref(bus);
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    g_warning("[voice] the microphone meter could not open %s", device ? device->c_str() : "the default microphone");
    // Dropping the meter here runs its destructor, which removes the watch and releases the
    // pipeline.
    return nullptr;
  }
  return meter;
}

LevelMeter::~LevelMeter() {
  // The watch holds a raw pointer to this object, so it goes first. The pipeline must then reach
  // NULL before its last reference is dropped.
  if (bus_watch_) g_source_remove(bus_watch_);
  if (pipeline_) {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
}

gboolean LevelMeter::on_bus(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<LevelMeter*>(data);
  if (auto level = read_level_message(message)) {
    self->listener_(*level);
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    g_warning("[voice] microphone meter: %s", error ? error->message : "?");
    g_clear_error(&error);
  }
  // The watch stays installed even after an error, which is only logged.
  return G_SOURCE_CONTINUE;
}

}  // namespace vesmaro::platform
