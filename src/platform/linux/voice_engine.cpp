// The room engine on GStreamer: the signal connection (protobuf frames over a libsoup WebSocket), a publisher
// and a subscriber webrtcbin in one pipeline, the microphone branch (pulsesrc -> RNNoise -> meter level -> gate ->
// opusenc -> rtpopuspay), one playback branch per remote audio track (opusdec -> volume -> pulsesink) and one
// receiving branch per remote video track (video_receiver.h), whose frames reach the page only while it watches.
//
// Everything of a session runs on the main thread, except what webrtcbin does on its streaming threads: its
// callbacks only post to the main thread, and the playback branch is built in `pad-added` itself (an unlinked
// source pad would stop the subscriber's stream). A session ends with its pipeline set to NULL, which joins
// GStreamer's threads; nothing of it outlives that.
#include "platform/linux/voice_engine.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <libsoup/soup.h>
#include <malloc.h>
#include <nice/agent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>

#include "lib/voice/commands.h"
#include "lib/voice/denoiser.h"
#include "lib/voice/microphone_gate.h"
#include "lib/voice/room_model.h"
#include "lib/voice/screen_share.h"
#include "lib/voice/sdp.h"
#include "lib/voice/video_watch.h"
#include "platform/linux/host.h"
#include "platform/linux/screen_capture.h"
#include "platform/linux/video_receiver.h"
#include "platform/linux/voice_meter.h"
#include "platform/linux/voice_warmup.h"

namespace vesmaro::platform {
namespace {

using bridge::Json;
using bridge::Reply;
using voice::Action;

void warn(const std::string& text) { g_warning("[voice] %s", text.c_str()); }
// Prints while the environment variable is set. The caller builds the text either way, so a call
// that joins whole SDP texts costs that work even with tracing off.
void trace(const std::string& text) {
  if (g_getenv("VESMARO_VOICE_TRACE")) g_message("[voice] %s", text.c_str());
}

// Bounds the whole join, from the WebSocket request until the publisher transport is connected,
// not merely the handshake.
constexpr int kConnectTimeoutS = 15;
// Relative to full scale. on_raw_audio holds levels as positive numbers and therefore compares
// with 45: a level of 44 counts as loud, 45 as quiet.
constexpr double kSpeakingDb = -45.0;
constexpr int kSpeakingHoldMs = 300;
// The client's own id for the microphone track. It goes out in the add-track request and in the
// offer's microphone section, and comes back in TrackPublished and TrackRefused, which is how
// act() tells the microphone from a screen share.
constexpr const char* kMicCid = "vesmaro-microphone";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Trailing slashes are stripped, so a url ending in one or two of them still gives a single slash
// before "rtc". The token is percent-escaped because a character such as + or & would change the
// query; a + becomes %2B.
std::string signal_url(std::string url, const std::string& token) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  char* escaped = g_uri_escape_string(token.c_str(), nullptr, FALSE);
  std::string out = url + "/rtc?access_token=" + escaped + "&auto_subscribe=1&protocol=16&sdk=vesmaro-host";
  g_free(escaped);
  return out;
}

// Only loopback and the machine's own addresses: libnice leaves loopback out unless told, and never asks a
// router for a mapping.
void prepare_ice(GstElement* webrtc) {
  // Both g_object_get calls hand over a reference that is released here. Either object may be
  // absent, and the element then keeps its own settings.
  GObject* ice = nullptr;
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  if (!ice) return;
  NiceAgent* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  if (agent) {
    g_object_set(agent, "upnp", FALSE, nullptr);
    NiceAddress address;
    nice_address_init(&address);
    if (nice_address_set_from_string(&address, "127.0.0.1")) nice_agent_add_local_address(agent, &address);
    g_object_unref(agent);
  }
  g_object_unref(ice);
}

// The PulseAudio (or PipeWire) sources and sinks by the names pulsesrc and pulsesink take, with their labels.
Json list_devices() {
  // The device list can be asked for before a call has initialised GStreamer, so the function does
  // not rely on a session for that.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  Json lists = {{"inputs", Json::array()}, {"outputs", Json::array()}};
  for (const auto& [klass, key] : {std::pair{"Audio/Source", "inputs"}, std::pair{"Audio/Sink", "outputs"}}) {
    // One monitor per device class keeps inputs and outputs apart. It is not started, so the list
    // is a snapshot: a device plugged in later appears on the next call.
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, klass, nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* item = devices; item; item = item->next) {
      GstDevice* device = GST_DEVICE(item->data);
      GstStructure* props = gst_device_get_properties(device);
      // PulseAudio's devices carry the name pulsesrc/pulsesink open as "internal-name"; PipeWire's as node.name.
      std::string name;
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar* internal = nullptr;
        g_object_get(device, "internal-name", &internal, nullptr);
        if (internal) name = internal;
        g_free(internal);
      }
      // Used when the device has no "internal-name" property or it is unset. If this fails too,
      // the name stays empty and the device is left out below, since it could not be selected by
      // name.
      if (name.empty() && props && gst_structure_get_string(props, "node.name"))
        name = gst_structure_get_string(props, "node.name");
      // A sink's monitor is offered as a source too; it is what plays, not a microphone.
      const char* device_class = props ? gst_structure_get_string(props, "device.class") : nullptr;
      bool monitor_source = device_class && std::string(device_class) == "monitor";
      if (!name.empty() && !monitor_source && !is_screen_share_sink(name)) {
        gchar* label = gst_device_get_display_name(device);
        lists[key].push_back({{"deviceId", name}, {"label", label ? label : name}});
        g_free(label);
      }
      if (props) gst_structure_free(props);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
  }
  return lists;
}

// The pieces of one audio branch that are changed while it plays. Both element pointers are
// references taken by gst_bin_get_by_name and released in teardown(); copying a Playback takes no
// further reference. An identity and source left empty mean that the track's owner was not known
// when its pad appeared.
struct Playback {
  GstElement* volume = nullptr;
  GstElement* sink = nullptr;
  std::string identity;
  std::string source;
};

// One stay in one room, used once. connect() opens the socket, the server's Joined message builds
// the pipeline, and the publisher reaching "connected" resolves the connect reply. leave() is the
// single way out and runs once, guarded by ended_flag_. It must be held by a shared_ptr, because
// asynchronous callbacks take weak references through shared_from_this() and do nothing once it is
// gone.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(bridge::Bridge& bridge, std::function<void()> ended) : bridge_(bridge), ended_(std::move(ended)) {}
  ~Session() { teardown(); }

  void connect(const std::string& url, const std::string& token, Reply reply) {
    // Stored before anything can fail, since fail_connect() answers the caller through it.
    connect_reply_ = reply;
    soup_ = soup_session_new();
    SoupMessage* message = soup_message_new("GET", signal_url(url, token).c_str());
    if (!message) return fail_connect(voice::kFailureUnreachable, "the media server address is not usable");
    // Kept beside the request so that signal_opened() can still read the HTTP status when the
    // upgrade is refused.
    handshake_ = message;
    // The callback may fire after the session is gone, so it carries a weak pointer on the heap
    // and takes ownership of it on entry. A socket that opens too late is released there and then.
    auto* hold = new std::weak_ptr<Session>(shared_from_this());
    soup_session_websocket_connect_async(
        soup_, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::weak_ptr<Session>> weak(static_cast<std::weak_ptr<Session>*>(data));
          GError* error = nullptr;
          SoupWebsocketConnection* ws = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
          auto self = weak->lock();
          if (!self) {
            if (ws) g_object_unref(ws);
            g_clear_error(&error);
            return;
          }
          self->signal_opened(ws, error);
          g_clear_error(&error);
        },
        hold);
    // A plain pointer is enough for this timer because teardown() removes the source before the
    // session goes. A successful connection leaves the timer running; when it fires it finds no
    // pending reply and does nothing.
    timeout_ = g_timeout_add_seconds(kConnectTimeoutS, on_connect_timeout, this);
  }

  // Leaves the room: tells the server, stops the media, says "disconnected" once.
  void leave(const std::string& reason, bool tell_server) {
    // Several failures can arrive for one ending, such as a failed transport followed by the
    // socket closing. The first sets the flag and gives the reason; later calls return here.
    if (ended_flag_) return;
    ended_flag_ = true;
    // The leave request has to go out before teardown(), which closes the socket.
    if (tell_server && ws_ && soup_websocket_connection_get_state(ws_) == SOUP_WEBSOCKET_STATE_OPEN) {
      send(voice::leave_request());
    }
    teardown();
    // A caller still waiting gets its answer here, so no reply is left hanging. When
    // fail_connect() or the timeout has already rejected the join, the optional is empty and this
    // step is skipped.
    if (connect_reply_) {
      connect_reply_->reject(reason == "token" ? voice::kFailureTokenRefused : voice::kFailureMediaFailed);
      connect_reply_.reset();
    }
    if (publish_reply_) {
      publish_reply_->reject(voice::kFailureNotConnected);
      publish_reply_.reset();
    }
    // A room that never connected has nothing to say goodbye to: its connect call failed instead.
    if (connected_) bridge_.emit(voice::kVoiceEvent, {{"type", "disconnected"}, {"reason", reason}});
    // The callback is copied to the stack because calling it makes the owner let go of this
    // session. The owner delays the actual release, so the code on the stack above can still
    // finish.
    auto ended = ended_;
    ended();
  }

  void publish_microphone(const std::optional<std::string>& device, bool muted, bool noise_suppression, Reply reply) {
    // Before Joined there is neither a room nor a pipeline to add the branch to. The second test
    // refuses another publication both while one is running and while one waits for the server's
    // answer.
    if (!model_.joined() || !pipeline_) return reply.reject(voice::kFailureNotConnected);
    if (mic_src_ || publish_reply_) return reply.reject(voice::kFailureBusy);
    GError* error = nullptr;
    // The order matters: the meter sits before the gate, so a muted microphone still moves the
    // settings' meter, while the encoder behind the gate gets silence. The payload type 111 and
    // clock rate are repeated in the final caps so that webrtcbin can describe the section from
    // them.
    GstElement* bin = gst_parse_bin_from_description(
        "pulsesrc name=src latency-time=20000 ! audioconvert ! audioresample ! "
        "audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
        "level name=meter post-messages=false ! volume name=gate ! "
        "opusenc name=enc dtx=true bitrate=32000 frame-size=20 audio-type=voice complexity=5 ! rtpopuspay name=pay "
        "pt=111 ! "
        "capsfilter caps=application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000",
        TRUE, &error);
    if (!bin) {
      warn(std::string("microphone branch not built: ") + (error ? error->message : "?"));
      g_clear_error(&error);
      return reply.reject(voice::kFailureMicrophone);
    }
    // Elements fetched by name are owned references. They are released in the READY failure path
    // below, in remove_microphone() or in teardown().
    GstElement* src = gst_bin_get_by_name(GST_BIN(bin), "src");
    if (device && !device->empty() && device_exists("inputs", *device))
      g_object_set(src, "device", device->c_str(), nullptr);
    g_object_set(src, "client-name", "Vesmaro", nullptr);
    gate_ = gst_bin_get_by_name(GST_BIN(bin), "gate");
    meter_ = gst_bin_get_by_name(GST_BIN(bin), "meter");
    // The wish for a meter may be older than this branch, so the current metering_ value is
    // applied to the new element here.
    g_object_set(meter_, "interval", kMeterIntervalNs, "post-messages", metering_ ? TRUE : FALSE, nullptr);
    g_object_set(gate_, "mute", muted ? TRUE : FALSE, nullptr);
    mic_muted_ = muted;
    // With the gate closed and no meter wanted, the RNNoise probe may rest; this flag tells it so
    // from the first buffer on.
    denoise_->open.store(!muted);
    // Open the device before anything is announced: a missing or busy microphone fails here.
    if (gst_element_set_state(bin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
      // Elements must be back in NULL before they are freed. The bin was not yet added to the
      // pipeline, so the last unref disposes of it, and the cleared pointers make the session look
      // as if no microphone had been tried.
      gst_element_set_state(bin, GST_STATE_NULL);
      gst_object_unref(src);
      gst_object_unref(gate_);
      gst_object_unref(meter_);
      gate_ = meter_ = nullptr;
      gst_object_unref(bin);
      return reply.reject(voice::kFailureMicrophone);
    }
    // Both sets of probes are installed while the branch is still idle, so the first captured
    // buffer already passes through them.
    add_audio_level(bin);
    add_noise_suppression(noise_suppression);
    mic_src_ = src;
    // From gst_bin_add on the pipeline owns the bin; mic_bin_ is a borrowed pointer, unlike
    // mic_src_, gate_ and meter_.
    mic_bin_ = bin;
    gst_bin_add(GST_BIN(pipeline_), bin);
    mic_pad_ = gst_element_request_pad_simple(publisher_, "sink_%u");
    GstPad* out = gst_element_get_static_pad(bin, "src");
    gst_pad_link(out, mic_pad_);
    gst_object_unref(out);
    // The offer describes the section as sending only once caps reached webrtcbin.
    gst_pad_add_probe(mic_pad_, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, on_mic_caps, this, nullptr);
    // Set before the request is sent. act() resolves it with the track's sid when TrackPublished
    // arrives, or rejects it on TrackRefused.
    publish_reply_ = reply;
    send(voice::add_track_request(kMicCid, "microphone", muted));
    // The branch starts last, after linking and after the caps probe is in place. Started earlier,
    // it could push into an unlinked pad and stop, or send its caps past the probe, and the offer
    // would then wait for good.
    gst_element_sync_state_with_parent(bin);
    // Lets the engine move the settings' meter from a capture of its own to this one.
    if (microphone_changed_) microphone_changed_();
  }

  bool has_microphone() const { return mic_bin_ != nullptr; }
  // Called when the microphone branch comes or goes.
  void on_microphone_changed(std::function<void()> changed) { microphone_changed_ = std::move(changed); }
  // The settings' meter: "level" events from the call's capture while on.
  void set_metering(bool on) {
    // Remembered even without a microphone; publish_microphone() applies it to the next branch.
    metering_ = on;
    denoise_->metering.store(on);
    if (meter_) g_object_set(meter_, "post-messages", on ? TRUE : FALSE, nullptr);
  }

  // RNNoise between the capture and the meter, in place, one frame behind; switched without a new publication.
  void add_noise_suppression(bool enabled) {
    // Stored even if the denoiser cannot be created. In that case no probe is added and the
    // capture simply passes unprocessed.
    denoise_->wanted.store(enabled);
    auto denoiser = voice::Denoiser::create();
    if (!denoiser) {
      warn("noise suppression is not available: RNNoise could not be set up");
      return;
    }
    GstPad* pad = gst_element_get_static_pad(meter_, "sink");
    // The lambda holds its own shared_ptr to the flags, so they live as long as the probe does.
    // With wanted true, the gate closed and the meter off it yields false; opening the settings'
    // meter turns it true although the microphone stays muted.
    add_denoise_probe(pad, std::make_unique<voice::DenoiseStream>(std::move(denoiser)),
                      [wish = denoise_] { return wish->wanted && (wish->open || wish->metering); });
    gst_object_unref(pad);
  }

  // The running probe reads the flag, so the change takes effect without touching the pipeline or
  // the offer.
  void set_noise_suppression(bool enabled) { denoise_->wanted.store(enabled); }

  // The microphone's level, measured before the encoder: the own speaking state, and RFC 6464 levels on the
  // packets so the server can tell who speaks (opusenc drops the level meta of its input, so the level is put on
  // each encoded buffer again).
  void add_audio_level(GstElement* bin) {
    GstElement* pay = gst_bin_get_by_name(GST_BIN(bin), "pay");
    GstElement* enc = gst_bin_get_by_name(GST_BIN(bin), "enc");
    GstElement* ext = gst_element_factory_make("rtphdrextclientaudiolevel", nullptr);
    GstPad* raw = gst_element_get_static_pad(enc, "sink");
    // The probe sits on the encoder's input, behind the gate. A muted microphone is therefore
    // measured as silence, whatever the room sounds like.
    gst_pad_add_probe(raw, GST_PAD_PROBE_TYPE_BUFFER, on_raw_audio, this, nullptr);
    gst_object_unref(raw);
    if (pay && ext) {
      // The id written on the packets for this extension.
      gst_rtp_header_extension_set_id(GST_RTP_HEADER_EXTENSION(ext), 1);
      g_signal_emit_by_name(pay, "add-extension", ext);
      GstPad* encoded = gst_element_get_static_pad(enc, "src");
      gst_pad_add_probe(encoded, GST_PAD_PROBE_TYPE_BUFFER, on_encoded_audio, this, nullptr);
      gst_object_unref(encoded);
    } else {
      warn("audio levels are not sent: rtphdrextclientaudiolevel is missing");
    }
    if (ext) gst_object_unref(ext);
    if (pay) gst_object_unref(pay);
    if (enc) gst_object_unref(enc);
  }

  // Streaming thread: the level of the last raw buffer, in -dBov (0 loudest .. 127 silence).
  static GstPadProbeReturn on_raw_audio(GstPad*, GstPadProbeInfo* info, gpointer data) {
    // Runs for every buffer of 16-bit mono samples, the format fixed by the branch's caps.
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
    const auto* samples = reinterpret_cast<const gint16*>(map.data);
    std::size_t count = map.size / sizeof(gint16);
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    gst_buffer_unmap(buffer, &map);
    // Root mean square scaled to 0..1. An empty buffer gives 0, which avoids a division by zero.
    double rms = count ? std::sqrt(sum / count) / 32768.0 : 0;
    // An rms of 0.1 gives -20 * log10(0.1) = 20, full scale gives 0. Exact silence has no
    // logarithm and is set to 127 directly; the clamp keeps very quiet sound within the 7 bits the
    // level has.
    int level = std::clamp(rms > 0 ? static_cast<int>(std::lround(-20.0 * std::log10(rms))) : 127, 0, 127);
    auto* self = static_cast<Session*>(data);
    self->level_.store(level);
    // The own speaking state: on at the first loud buffer, off after kSpeakingHoldMs of quiet.
    if (level < -kSpeakingDb) self->quiet_ms_ = 0;
    else self->quiet_ms_ += static_cast<int>(count * 1000 / 48000);
    bool speaking = self->quiet_ms_ < kSpeakingHoldMs;
    // Posting on a change alone keeps the main loop free of a task per buffer. mic_muted_ belongs
    // to the main thread, which is why the task reads it and not this probe.
    if (speaking != self->speaking_seen_) {
      self->speaking_seen_ = speaking;
      self->post([speaking](Session& s) { s.set_local_speaking(speaking && !s.mic_muted_); });
    }
    return GST_PAD_PROBE_OK;
  }

  static GstPadProbeReturn on_encoded_audio(GstPad*, GstPadProbeInfo* info, gpointer data) {
    // The buffer may be shared, and metadata can be added only to a writable one.
    // gst_buffer_make_writable can return a different buffer and consumes the old reference, so
    // the probe's data pointer has to be replaced with the result.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    int level = static_cast<Session*>(data)->level_.load();
    gst_buffer_add_audio_level_meta(buffer, static_cast<guint8>(level), level < 127 + static_cast<int>(kSpeakingDb));
    return GST_PAD_PROBE_OK;
  }

  void unpublish_microphone() {
    // Removal comes first: it clears mic_pad_, so the new offer neither waits for microphone caps
    // nor names the track.
    remove_microphone();
    negotiate_publisher();
  }

  // Opens or closes the microphone gate (microphone_gate.h decides) and tells the server.
  void set_microphone_open(bool open) {
    mic_muted_ = !open;
    denoise_->open.store(open);
    // Muting turns a switch in the running branch. The device stays open and no new offer is made,
    // which keeps push-to-talk quick.
    if (gate_) g_object_set(gate_, "mute", open ? FALSE : TRUE, nullptr);
    // Until the server has published the track there is no sid to address, and the request is left
    // out.
    if (!mic_sid_.empty()) send(voice::mute_request(mic_sid_, !open));
    // The indicator goes off at once instead of after the 300 ms of quiet the capture thread would
    // need to notice.
    if (!open) set_local_speaking(false);
  }

  void set_playing(const std::string& track_sid, bool playing) {
    std::lock_guard lock(mutex_);
    // Recorded even when the track has no playback branch yet; on_pad_added() applies it once the
    // branch exists.
    if (playing) attached_.insert(track_sid);
    else attached_.erase(track_sid);
    apply_volume_locked(track_sid);
  }

  void set_volume(const std::string& identity, const std::string& source, double gain) {
    std::lock_guard lock(mutex_);
    // The gain belongs to a person and a source, not to a track, so it also applies to a track
    // that arrives later. The newline joins the two parts, for example "anna\nmicrophone".
    gains_[identity + "\n" + source] = gain;
    for (const auto& [sid, playback] : playbacks_)
      if (playback.identity == identity && playback.source == source) apply_volume_locked(sid);
  }

  // The server forwards a video track only while the page watches it.
  void watch_video(const std::string& track_sid, bridge::Channel frames) {
    // The watcher is registered before the server is asked to resume, so the first frames already
    // find a channel. The false turns the pause off; unwatch_video() sends true to pause again.
    videos_.watch(track_sid, std::move(frames));
    send(voice::track_setting_request(track_sid, false));
  }
  void unwatch_video(const std::string& track_sid, const bridge::Channel& frames) {
    // The channel's id goes along, and the server is told to pause only when videos_ reports that
    // this call ended the watching.
    if (videos_.unwatch(track_sid, frames.id())) send(voice::track_setting_request(track_sid, true));
  }
  void request_keyframe(const std::string& track_sid) { videos_.want_keyframe(track_sid); }

  void start_screen_share(const voice::ScreenShareRequest& request, Reply reply) {
    if (!model_.joined() || !pipeline_) return reply.reject(voice::kFailureScreenNotConnected);
    screen_.start(pipeline_, publisher_, request, reply);
  }
  void stop_screen_share() { screen_.stop(); }

  void set_output_device(const std::optional<std::string>& device) {
    std::lock_guard lock(mutex_);
    // An unset or vanished device is stored as an empty string, which stands for the default.
    // Branches built later read the same value.
    output_device_ = device && device_exists("outputs", *device) ? *device : "";
    for (const auto& [sid, playback] : playbacks_) {
      g_object_set(playback.sink, "device", output_device_.empty() ? nullptr : output_device_.c_str(), nullptr);
    }
  }

  // `key` is "inputs" or "outputs" of list_devices().
  static bool device_exists(const char* key, const std::string& name) {
    // Takes a fresh snapshot on each call, so the answer reflects the devices present now. The
    // cost is a device probe, which makes this a check for choosing a device and not for a loop.
    const Json lists = list_devices();
    for (const auto& device : lists[key])
      if (device["deviceId"] == name) return true;
    warn("the audio device \"" + name + "\" is not there; the default device is used");
    return false;
  }

 private:
  // ---- signal connection ----------------------------------------------------------------------------

  void signal_opened(SoupWebsocketConnection* ws, GError* error) {
    if (!ws) {
      // A refused upgrade still has an HTTP status, while a connection that never got an answer
      // leaves 0. Refusals with 401 or 403 are reported as a bad token, everything else as an
      // unreachable server. The warning is already written here, hence the empty detail passed on.
      guint status = handshake_ ? soup_message_get_status(handshake_) : 0;
      warn("signal connection failed (" + std::to_string(status) + "): " + (error ? error->message : "?"));
      if (status == 401 || status == 403) return fail_connect(voice::kFailureTokenRefused, {});
      return fail_connect(voice::kFailureUnreachable, {});
    }
    // The session takes over the reference. The plain pointers given to the signal handlers stay
    // valid because teardown() disconnects them before releasing the socket.
    ws_ = ws;
    // Raises the limit for one message to 1048576 bytes, as a frame above the limit would end the
    // connection.
    soup_websocket_connection_set_max_incoming_payload_size(ws_, 1 << 20);
    g_signal_connect(ws_, "message", G_CALLBACK(on_message), this);
    g_signal_connect(ws_, "closed", G_CALLBACK(on_closed), this);
  }

  static void on_message(SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
    auto* self = static_cast<Session*>(data);
    // The protocol is protobuf, which travels in binary frames; text frames are ignored.
    if (type != SOUP_WEBSOCKET_DATA_BINARY) return;
    gsize size = 0;
    const char* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An action below can end the session and make its owner drop it, so this reference holds it
    // until the loop is done.
    auto keep = self->shared_from_this();
    // Development aid: VESMARO_VOICE_RECORD=<directory> keeps every frame from the server as a file.
    if (const char* dir = g_getenv("VESMARO_VOICE_RECORD")) {
      std::string path = std::string(dir) + "/frame-" + std::to_string(++self->recorded_) + ".bin";
      g_file_set_contents(path.c_str(), raw, static_cast<gssize>(size), nullptr);
    }
    std::vector<Json> events;
    // The model turns one frame into events for the page and actions for this class. Events go out
    // first, so the page hears about a change before the media work it leads to.
    auto actions = self->model_.handle(std::string(raw, size), events);
    for (auto& event : events) self->bridge_.emit(voice::kVoiceEvent, event);
    for (auto& action : actions) {
      // After leave() the pipeline and socket are gone, and the remaining actions have nothing
      // left to work on.
      if (self->ended_flag_) break;
      self->act(action);
    }
  }

  static void on_closed(SoupWebsocketConnection*, gpointer data) {
    auto* self = static_cast<Session*>(data);
    auto keep = self->shared_from_this();
    // The socket is closed already, so there is nobody to send a leave request to.
    self->leave("signal_close", false);
  }

  void send(const std::string& frame) {
    // A frame is dropped silently while the socket is not open. Callers need no check of their
    // own, but they also cannot tell that nothing was sent.
    if (!ws_ || soup_websocket_connection_get_state(ws_) != SOUP_WEBSOCKET_STATE_OPEN) return;
    soup_websocket_connection_send_binary(ws_, frame.data(), frame.size());
  }

  void fail_connect(const char* text, const std::string& detail) {
    if (!detail.empty()) warn(detail);
    // The specific failure is given to the caller before leave() runs. leave() then finds no
    // pending reply and cannot replace it with a more general one.
    if (connect_reply_) {
      connect_reply_->reject(text);
      connect_reply_.reset();
    }
    leave(text == voice::kFailureTokenRefused ? "token" : "unreachable", false);
  }

  static gboolean on_connect_timeout(gpointer data) {
    auto* self = static_cast<Session*>(data);
    // Returning G_SOURCE_REMOVE destroys the source, so its id is forgotten first and teardown()
    // does not try to remove it again.
    self->timeout_ = 0;
    auto keep = self->shared_from_this();
    if (self->connect_reply_) {
      warn("the media connection did not come up in time");
      // A socket that did open means the server was reached and the media path failed; without one
      // the server itself counts as unreachable.
      self->connect_reply_->reject(self->ws_ ? voice::kFailureMediaFailed : voice::kFailureUnreachable);
      self->connect_reply_.reset();
      self->leave("ice_failed", true);
    }
    return G_SOURCE_REMOVE;
  }

  static gboolean on_ping(gpointer data) {
    auto* self = static_cast<Session*>(data);
    self->send(voice::ping_request(now_ms()));
    return G_SOURCE_CONTINUE;
  }

  void act(const Action& action) {
    // The enum value is printed as a number; the SDP and the candidate follow it.
    trace("action " + std::to_string(static_cast<int>(action.kind)) + " " + action.sdp + action.candidate_json);
    switch (action.kind) {
      case Action::Kind::Joined:
        build_pipeline();
        // The interval comes from the server, in seconds. teardown() removes the timer, so
        // on_ping() cannot run on a released session.
        ping_ = g_timeout_add_seconds(static_cast<guint>(action.ping_interval_s), on_ping, this);
        break;
      case Action::Kind::SubscriberOffer: answer_subscriber(action); break;
      case Action::Kind::PublisherAnswer: apply_publisher_answer(action.sdp); break;
      case Action::Kind::RemoteCandidate: {
        // A candidate that does not parse is skipped, and the others can still bring the
        // connection up. The target is null when no pipeline is running.
        auto candidate = voice::parse_candidate_init(action.candidate_json);
        if (!candidate) break;
        GstElement* target = action.to_publisher ? publisher_ : subscriber_;
        if (target) g_signal_emit_by_name(target, "add-ice-candidate", candidate->mline, candidate->candidate.c_str());
        break;
      }
      case Action::Kind::TrackPublished:
        // The screen share is asked first and returns true when the cid is one of its own. What is
        // left is compared with the microphone's id.
        if (screen_.track_published(action.cid, action.track_sid)) break;
        if (action.cid == kMicCid) {
          // From now on mute changes can be sent. The sid is kept even if no caller is waiting for
          // it.
          mic_sid_ = action.track_sid;
          if (publish_reply_) {
            publish_reply_->resolve({{"trackSid", mic_sid_}});
            publish_reply_.reset();
          }
        }
        break;
      case Action::Kind::TrackRefused:
        if (screen_.track_refused(action.cid, action.text)) break;
        if (action.cid == kMicCid && publish_reply_) {
          warn("the media server refused the microphone: " + action.text);
          publish_reply_->reject(voice::kFailurePublishRefused);
          publish_reply_.reset();
          // The caller is answered first, then the branch is dismantled, which also closes the
          // device. A later publish_microphone() starts from scratch.
          remove_microphone();
        }
        break;
      case Action::Kind::Left: leave(action.text, false); break;
    }
  }

  // ---- media -----------------------------------------------------------------------------------------

  void build_pipeline() {
    pipeline_ = gst_pipeline_new("vesmaro-voice");
    publisher_ = gst_element_factory_make("webrtcbin", "publisher");
    subscriber_ = gst_element_factory_make("webrtcbin", "subscriber");
    // Only one of the two may be missing. Neither has been added to the pipeline yet, so the one
    // that exists is released by hand; the pipeline itself is left to teardown().
    if (!publisher_ || !subscriber_) {
      if (publisher_) gst_object_unref(publisher_);
      if (subscriber_) gst_object_unref(subscriber_);
      publisher_ = subscriber_ = nullptr;
      return fail_connect(voice::kFailureMediaFailed,
                          "webrtcbin is missing (gstreamer1.0-plugins-bad, gstreamer1.0-nice)");
    }
    for (GstElement* webrtc : {publisher_, subscriber_}) {
      // All media sections of a connection share one transport, so there is one ICE and DTLS setup
      // for each webrtcbin however many tracks it carries.
      g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
      // The pipeline takes ownership, so publisher_ and subscriber_ are borrowed pointers that
      // become invalid together with it.
      gst_bin_add(GST_BIN(pipeline_), webrtc);
      prepare_ice(webrtc);
      g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(on_ice_candidate), this);
      g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(on_connection_state), this);
    }
    g_signal_connect(publisher_, "on-negotiation-needed", G_CALLBACK(on_negotiation_needed), this);
    g_signal_connect(subscriber_, "pad-added", G_CALLBACK(on_pad_added), this);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    bus_watch_ = gst_bus_add_watch(bus, on_bus, this);
    gst_object_unref(bus);
    // The signals and the bus watch are in place before this, as webrtcbin may start calling back
    // as soon as it runs.
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    // The publisher connection carries the data channels (as the page's client would); the server takes the
    // first publisher offer as the sign to start offering the subscriber.
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(publisher_, "create-data-channel", "_reliable", nullptr, &channel);
    if (channel) data_channel_ = channel;
  }

  // Posts `task` to the main thread while this session still exists.
  void post(std::function<void(Session&)> task) {
    // May be called from a streaming thread. The weak pointer is locked on the main thread, and
    // the lock holds the session for the length of the task. A task that arrives after leave() is
    // dropped, so tasks can rely on a session that has not ended when they start.
    std::weak_ptr<Session> weak = shared_from_this();
    post_to_main([weak, task = std::move(task)] {
      if (auto self = weak.lock(); self && !self->ended_flag_) task(*self);
    });
  }

  static void on_ice_candidate(GstElement* webrtc, guint mline, gchar* candidate, gpointer data) {
    auto* self = static_cast<Session*>(data);
    bool publisher = webrtc == self->publisher_;
    // Copied because the candidate text belongs to the signal and the task runs later.
    std::string line = candidate;
    self->post([publisher, mline, line](Session& s) {
      // Only loopback leaves this machine in the stand-in's world; real servers get every host candidate.
      voice::CandidateInit init{line, std::nullopt, mline};
      auto& mids = publisher ? s.publisher_mids_ : s.subscriber_mids_;
      // The m-line index selects the mid from the latest description: with the mids "0" and "1",
      // index 1 gives "1". An index past the end leaves sdp_mid unset. The lookup is inside the
      // task because the mid lists belong to the main thread.
      if (mline < mids.size()) init.sdp_mid = mids[mline];
      trace("local candidate " + voice::candidate_init_json(init));
      s.send(voice::trickle_request(voice::candidate_init_json(init), publisher));
    });
  }

  static void on_connection_state(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto* self = static_cast<Session*>(data);
    GstWebRTCPeerConnectionState state;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    bool publisher = webrtc == self->publisher_;
    trace(std::string(publisher ? "publisher" : "subscriber") + " connection state " + std::to_string(state));
    self->post([state, publisher](Session& s) {
      // The join counts as done when the publisher connects; the subscriber may follow later. The
      // snapshot is taken at this moment and so includes what the model learned while connecting.
      // On a later reconnect the reply is empty and nothing is resolved twice.
      if (publisher && state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
        if (s.connect_reply_) {
          s.connected_ = true;
          s.connect_reply_->resolve(s.model_.snapshot());
          s.connect_reply_.reset();
        }
      }
      // Losing either connection ends the call, since one carries what is sent and the other what
      // is heard.
      if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) {
        warn(std::string(publisher ? "publisher" : "subscriber") + " connection failed");
        s.leave("ice_failed", true);
      }
    });
  }

  static GstPadProbeReturn on_mic_caps(GstPad*, GstPadProbeInfo* info, gpointer data) {
    // Other downstream events, such as stream-start, come before the caps and are let through. The
    // probe removes itself after the first caps.
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    auto* self = static_cast<Session*>(data);
    self->post([](Session& s) {
      // Set in the posted task so that negotiate_publisher() reads it on the thread that writes
      // it.
      s.mic_caps_ = true;
      s.negotiate_publisher();
    });
    return GST_PAD_PROBE_REMOVE;
  }

  static void on_negotiation_needed(GstElement*, gpointer data) {
    static_cast<Session*>(data)->post([](Session& s) { s.negotiate_publisher(); });
  }

  // One publisher offer at a time; a change while one waits for its answer makes one more afterwards.
  void negotiate_publisher() {
    if (!publisher_) return;
    if (mic_pad_ && !mic_caps_) return;  // wait for the caps probe
    // An offer held back here is made later, when the screen share calls the negotiate_publisher()
    // callback it was given.
    if (!screen_.sections_ready()) return;
    if (offer_in_flight_) {
      // However many changes come in while an offer is out, they lead to one further offer. If a
      // screen share starts and stops before the answer, the next offer describes the final state.
      offer_again_ = true;
      return;
    }
    offer_in_flight_ = true;
    offer_again_ = false;
    // The promise owns the heap-allocated weak pointer and deletes it through its notify. The
    // session may therefore end while webrtcbin still works on the offer.
    GstPromise* promise =
        gst_promise_new_with_change_func(on_offer_created, new std::weak_ptr<Session>(shared_from_this()),
                                         [](gpointer p) { delete static_cast<std::weak_ptr<Session>*>(p); });
    g_signal_emit_by_name(publisher_, "create-offer", nullptr, promise);
  }

  static void on_offer_created(GstPromise* promise, gpointer data) {
    auto weak = *static_cast<std::weak_ptr<Session>*>(data);
    GstWebRTCSessionDescription* offer = nullptr;
    // Runs where webrtcbin answers, so it merely extracts the offer and passes it on. The offer
    // stays null on failure. The extracted copy is owned from here and is freed on the main thread
    // on either path.
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
      const GstStructure* reply = gst_promise_get_reply(promise);
      if (reply) gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    }
    gst_promise_unref(promise);
    post_to_main([weak, offer] {
      auto self = weak.lock();
      if (!self || self->ended_flag_ || !self->publisher_) {
        if (offer) gst_webrtc_session_description_free(offer);
        return;
      }
      self->send_publisher_offer(offer);
    });
  }

  void send_publisher_offer(GstWebRTCSessionDescription* offer) {
    if (!offer) {
      // Without this reset a single failed offer would block later negotiation, as no answer is
      // coming to clear the flag.
      offer_in_flight_ = false;
      return warn("the publisher offer could not be made");
    }
    // webrtcbin receives its own offer unchanged; the rewritten text goes to the server alone.
    g_signal_emit_by_name(publisher_, "set-local-description", offer, nullptr);
    gchar* text = gst_sdp_message_as_text(offer->sdp);
    std::string sdp = text;
    g_free(text);
    gst_webrtc_session_description_free(offer);
    std::map<std::string, std::string> track_ids;
    if (mic_pad_) {
      GstWebRTCRTPTransceiver* transceiver = nullptr;
      // The section's mid is looked up through the pad's transceiver. If the microphone has mid
      // "1", the map holds "1" -> "vesmaro-microphone", and the rewrite can mark that section with
      // the id announced in the add-track request.
      g_object_get(mic_pad_, "transceiver", &transceiver, nullptr);
      if (transceiver) {
        gchar* mid = nullptr;
        g_object_get(transceiver, "mid", &mid, nullptr);
        if (mid) track_ids[mid] = kMicCid;
        g_free(mid);
        gst_object_unref(transceiver);
      }
    }
    screen_.add_track_ids(track_ids);
    // Rebuilt for each offer, since sections can be added. on_ice_candidate() needs the list, and
    // its tasks run after this function has returned, so they see the new mids.
    publisher_mids_.clear();
    for (const auto& section : voice::sdp_sections(sdp)) publisher_mids_.push_back(section.mid);
    trace("publisher offer " + voice::rewrite_publisher_offer(sdp, track_ids));
    send(voice::offer_request(voice::rewrite_publisher_offer(sdp, track_ids), ++offer_id_));
  }

  void apply_publisher_answer(const std::string& sdp) {
    GstSDPMessage* message = nullptr;
    // On success the parsed message is handed to the description created below, which frees it.
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) {
      offer_in_flight_ = false;
      return warn("the publisher answer does not parse");
    }
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    g_signal_emit_by_name(publisher_, "set-remote-description", answer, nullptr);
    gst_webrtc_session_description_free(answer);
    // Cleared before the check, because negotiate_publisher() would otherwise just note the wish
    // again. webrtcbin queues its operations, so the follow-up offer is created after this answer
    // is applied.
    offer_in_flight_ = false;
    if (offer_again_) negotiate_publisher();
  }

  void answer_subscriber(const Action& action) {
    if (!subscriber_) return;
    {
      std::lock_guard lock(mutex_);
      // Both maps must be filled before the description is set, since on_pad_added() reads them on
      // a streaming thread soon after. Mids accumulate over offers, while the owners are rebuilt
      // from the model, so a person who left disappears from them.
      for (const auto& [mid, track] : action.mid_to_track) mid_to_track_[mid] = track;
      owners_.clear();
      for (const auto& [identity, participant] : model_.remotes())
        for (const auto& track : participant.tracks) owners_[track.sid] = {identity, track.source};
    }
    // Video the server subscribed us to stays paused until the page watches it.
    for (const auto& [identity, participant] : model_.remotes()) {
      for (const auto& track : participant.tracks) {
        // The model may list tracks this offer does not carry. The pause is sent for video that
        // the offer names and for which videos_.offered() returns true.
        bool offered = std::any_of(action.mid_to_track.begin(), action.mid_to_track.end(),
                                   [&](const auto& entry) { return entry.second == track.sid; });
        if (track.kind == "video" && offered && videos_.offered(track.sid))
          send(voice::track_setting_request(track.sid, true));
      }
    }
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(action.sdp.c_str(), &message) != GST_SDP_OK)
      return warn("subscriber offer does not parse");
    subscriber_mids_.clear();
    for (const auto& section : voice::sdp_sections(action.sdp)) subscriber_mids_.push_back(section.mid);
    GstWebRTCSessionDescription* offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    // First step of a chain: set the offer, then create the answer, then send it. Each step waits
    // for webrtcbin and returns through the main thread. The offer's id travels along so that the
    // reply names the offer it belongs to, even if a newer one has arrived.
    std::uint32_t id = action.offer_id;
    auto* context = new std::pair<std::weak_ptr<Session>, std::uint32_t>(shared_from_this(), id);
    GstPromise* remote_set = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
          auto* ctx = static_cast<std::pair<std::weak_ptr<Session>, std::uint32_t>*>(data);
          gst_promise_unref(promise);
          auto weak = ctx->first;
          auto offer_id = ctx->second;
          post_to_main([weak, offer_id] {
            auto self = weak.lock();
            if (self && !self->ended_flag_ && self->subscriber_) self->create_subscriber_answer(offer_id);
          });
        },
        context, [](gpointer data) { delete static_cast<std::pair<std::weak_ptr<Session>, std::uint32_t>*>(data); });
    g_signal_emit_by_name(subscriber_, "set-remote-description", offer, remote_set);
    gst_webrtc_session_description_free(offer);
  }

  void create_subscriber_answer(std::uint32_t offer_id) {
    auto* context = new std::pair<std::weak_ptr<Session>, std::uint32_t>(shared_from_this(), offer_id);
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
          auto* ctx = static_cast<std::pair<std::weak_ptr<Session>, std::uint32_t>*>(data);
          GstWebRTCSessionDescription* answer = nullptr;
          const GstStructure* reply = gst_promise_get_reply(promise);
          if (reply) gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
          gst_promise_unref(promise);
          auto weak = ctx->first;
          auto offer_id = ctx->second;
          post_to_main([weak, offer_id, answer] {
            auto self = weak.lock();
            // The session may have ended while the answer was being made. The answer is owned by
            // this task, so it must be freed here too.
            if (!self || self->ended_flag_ || !self->subscriber_) {
              if (answer) gst_webrtc_session_description_free(answer);
              return;
            }
            self->send_subscriber_answer(answer, offer_id);
          });
        },
        context, [](gpointer data) { delete static_cast<std::pair<std::weak_ptr<Session>, std::uint32_t>*>(data); });
    g_signal_emit_by_name(subscriber_, "create-answer", nullptr, promise);
  }

  void send_subscriber_answer(GstWebRTCSessionDescription* answer, std::uint32_t offer_id) {
    if (!answer) return warn("the subscriber answer could not be made");
    gchar* text = gst_sdp_message_as_text(answer->sdp);
    // The rewritten text is parsed again and becomes the local description as well as the reply.
    // webrtcbin and the server must see the same DTLS role, or both could wait for the other to
    // begin the handshake.
    std::string sdp = voice::passive_dtls_answer(text);
    g_free(text);
    gst_webrtc_session_description_free(answer);
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK)
      return warn("rewritten answer does not parse");
    GstWebRTCSessionDescription* local = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    g_signal_emit_by_name(subscriber_, "set-local-description", local, nullptr);
    gst_webrtc_session_description_free(local);
    send(voice::answer_request(sdp, offer_id));
  }

  // Streaming thread: a remote track's RTP arrives. Audio gets its playback branch here and now.
  static void on_pad_added(GstElement*, GstPad* pad, gpointer data) {
    auto* self = static_cast<Session*>(data);
    // webrtcbin also adds sink pads; incoming media arrives on source pads alone.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    // The mid is the one link between this pad and a track sid. It stays empty without a
    // transceiver, and the lookups below then find no track.
    std::string mid;
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
      gchar* value = nullptr;
      g_object_get(transceiver, "mid", &value, nullptr);
      if (value) mid = value;
      g_free(value);
      gst_object_unref(transceiver);
    }
    GstCaps* caps = gst_pad_get_current_caps(pad);
    bool audio = false;
    bool video = receives_video(caps);
    if (caps) {
      const char* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
      audio = media && std::string(media) == "audio";
      gst_caps_unref(caps);
    }
    GstElement* bin = nullptr;
    if (video) {
      std::string video_sid;
      {
        std::lock_guard lock(self->mutex_);
        if (auto found = self->mid_to_track_.find(mid); found != self->mid_to_track_.end()) video_sid = found->second;
      }
      bin = make_video_branch(video_sid, self->videos_);
    } else if (audio) {
      bin = gst_parse_bin_from_description(
          "rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample ! volume name=volume ! "
          "pulsesink name=sink sync=false latency-time=20000",
          TRUE, nullptr);
    }
    // Other media, or a branch that could not be built, still gets a sink that discards it.
    if (!bin) bin = gst_parse_bin_from_description("fakesink sync=false", TRUE, nullptr);
    if (!bin) return;
    std::string track_sid;
    {
      std::lock_guard lock(self->mutex_);
      auto found = self->mid_to_track_.find(mid);
      if (found != self->mid_to_track_.end()) track_sid = found->second;
      if (audio) {
        // Registered before the branch starts, so a track the page has not attached begins at
        // volume 0 and does not sound for a moment.
        Playback playback;
        playback.volume = gst_bin_get_by_name(GST_BIN(bin), "volume");
        playback.sink = gst_bin_get_by_name(GST_BIN(bin), "sink");
        g_object_set(playback.sink, "client-name", "Vesmaro", nullptr);
        // The page's choice goes first, then the pinned output. If both are empty the property is
        // left alone and the default device plays.
        std::string device = self->output_device_.empty() ? pinned_playback_output() : self->output_device_;
        if (!device.empty()) g_object_set(playback.sink, "device", device.c_str(), nullptr);
        auto owner = self->owners_.find(track_sid);
        if (owner != self->owners_.end()) {
          playback.identity = owner->second.first;
          playback.source = owner->second.second;
        }
        self->playbacks_[track_sid] = playback;
        self->apply_volume_locked(track_sid);
      }
    }
    gst_bin_add(GST_BIN(self->pipeline_), bin);
    // The branch is brought to the pipeline's state before linking. Data pushed into a pad that is
    // not active yet would be refused as flushing and could stop the stream.
    gst_element_sync_state_with_parent(bin);
    GstPad* sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    // The page is told about audio tracks it can name. The owner is looked up again in the task
    // because the model belongs to the main thread.
    if (!audio || track_sid.empty()) return;
    self->post([track_sid](Session& s) {
      auto identity = s.model_.owner_of_track(track_sid);
      s.bridge_.emit(voice::kVoiceEvent,
                     {{"type", "trackSubscribed"}, {"identity", identity}, {"trackSid", track_sid}});
    });
  }

  // Under mutex_: a track plays at its person's gain while the page has it attached, else silent.
  void apply_volume_locked(const std::string& track_sid) {
    // Does nothing for a track without a branch; the stored wishes are applied when one is built.
    // With a gain of 0.5 and the track not attached the volume is 0, after set_playing(true) it is
    // 0.5. A person without a stored gain plays at 1.0.
    auto playback = playbacks_.find(track_sid);
    if (playback == playbacks_.end() || !playback->second.volume) return;
    double gain = 1.0;
    auto set = gains_.find(playback->second.identity + "\n" + playback->second.source);
    if (set != gains_.end()) gain = set->second;
    if (!attached_.count(track_sid)) gain = 0;
    g_object_set(playback->second.volume, "volume", gain, nullptr);
  }

  static gboolean on_bus(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Session*>(data);
    auto keep = self->shared_from_this();
    // Level messages arrive many times a second and are handled first. The metering check drops
    // those still queued after the meter was switched off.
    if (auto level = read_level_message(message)) {
      if (self->metering_)
        self->bridge_.emit(voice::kVoiceEvent, {{"type", "level"}, {"rms", level->rms}, {"peak", level->peak}});
      return G_SOURCE_CONTINUE;
    }
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string text = error ? error->message : "?";
        g_clear_error(&error);
        // Walks up from the element that reported the error, so a failure of any element inside
        // the microphone's bin counts as the microphone's.
        bool from_mic =
            self->mic_bin_ && gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(self->mic_bin_));
        if (from_mic) {
          // The microphone went away mid-call: the call goes on without it.
          warn("microphone lost: " + text);
          if (self->publish_reply_) {
            self->publish_reply_->reject(voice::kFailureMicrophone);
            self->publish_reply_.reset();
          }
          // Read and used now, because unpublish_microphone() clears the sid. The removal itself
          // is posted and runs after this bus callback has returned.
          bool was_published = !self->mic_sid_.empty();
          if (was_published) self->send(voice::mute_request(self->mic_sid_, true));
          self->post([](Session& s) { s.unpublish_microphone(); });
          if (was_published) self->bridge_.emit(voice::kVoiceEvent, {{"type", "microphoneLost"}});
        } else if (!self->screen_.pipeline_error(GST_MESSAGE_SRC(message), text)) {
          warn("media pipeline: " + text);
        }
        break;
      }
      default: break;
    }
    return G_SOURCE_CONTINUE;
  }

  void set_local_speaking(bool speaking) {
    // Several paths report the state, such as the capture thread, muting and removal. The page
    // gets one event per real change.
    if (speaking == local_speaking_) return;
    local_speaking_ = speaking;
    bridge_.emit(voice::kVoiceEvent, {{"type", "localSpeaking"}, {"speaking", speaking}});
  }

  void remove_microphone() {
    if (!mic_bin_) return;
    // Stopping the branch first ends its capture thread, so nothing pushes into the pad while it
    // is released.
    gst_element_set_state(mic_bin_, GST_STATE_NULL);
    if (mic_pad_) {
      gst_element_release_request_pad(publisher_, mic_pad_);
      // Releasing the request pad takes it off webrtcbin; the reference obtained with the request
      // is dropped separately.
      gst_object_unref(mic_pad_);
      mic_pad_ = nullptr;
    }
    gst_bin_remove(GST_BIN(pipeline_), mic_bin_);
    // The pipeline held the owning reference to the bin, so the pointer is dead after the removal.
    mic_bin_ = nullptr;
    if (mic_src_) gst_object_unref(mic_src_);
    if (gate_) gst_object_unref(gate_);
    if (meter_) gst_object_unref(meter_);
    mic_src_ = gate_ = meter_ = nullptr;
    mic_sid_.clear();
    // The next microphone has to deliver its own caps before it can be offered.
    mic_caps_ = false;
    set_local_speaking(false);
    if (microphone_changed_) microphone_changed_();
  }

  void teardown() {
    // Safe to repeat: leave() calls it and the destructor does again, and each handle is cleared
    // once it is released. The main loop sources go first, as their callbacks hold plain pointers
    // to this object.
    if (timeout_) g_source_remove(timeout_);
    if (ping_) g_source_remove(ping_);
    if (bus_watch_) g_source_remove(bus_watch_);
    timeout_ = ping_ = bus_watch_ = 0;
    // The share works inside this pipeline, so it is closed while the pipeline still exists.
    screen_.close();
    if (pipeline_) {
      // Waits for the streaming threads. The mutex is taken only afterwards, because
      // on_pad_added() may be waiting for it and holding it here would leave both sides stuck.
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      if (mic_pad_) gst_object_unref(mic_pad_);
      if (mic_src_) gst_object_unref(mic_src_);
      if (gate_) gst_object_unref(gate_);
      if (meter_) gst_object_unref(meter_);
      mic_pad_ = nullptr;
      mic_src_ = gate_ = meter_ = nullptr;
      mic_bin_ = nullptr;
      if (data_channel_) g_object_unref(data_channel_);
      data_channel_ = nullptr;
      // Comes after the stop, when no video branch can still be reporting a frame.
      videos_.clear();
      std::lock_guard lock(mutex_);
      for (auto& [sid, playback] : playbacks_) {
        if (playback.volume) gst_object_unref(playback.volume);
        if (playback.sink) gst_object_unref(playback.sink);
      }
      playbacks_.clear();
    }
    if (pipeline_) gst_object_unref(pipeline_);
    pipeline_ = publisher_ = subscriber_ = nullptr;
    if (ws_) {
      // Disconnected before closing, so that closing the socket does not come back through
      // on_closed().
      g_signal_handlers_disconnect_by_data(ws_, this);
      if (soup_websocket_connection_get_state(ws_) == SOUP_WEBSOCKET_STATE_OPEN)
        soup_websocket_connection_close(ws_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
      g_object_unref(ws_);
      ws_ = nullptr;
    }
    if (handshake_) g_object_unref(handshake_);
    handshake_ = nullptr;
    if (soup_) {
      // Cancels a handshake still under way. Its callback then finds the session gone or already
      // ended.
      soup_session_abort(soup_);
      g_object_unref(soup_);
      soup_ = nullptr;
    }
  }

  bridge::Bridge& bridge_;
  std::function<void()> ended_;
  voice::RoomModel model_{[](const std::string& line) { warn(line); }};
  // Set while a caller waits and reset right after the answer, so that each reply is used once.
  std::optional<Reply> connect_reply_;
  std::optional<Reply> publish_reply_;
  bool ended_flag_ = false;
  // Set when the connect call succeeds. The "disconnected" event depends on it.
  bool connected_ = false;
  int recorded_ = 0;

  SoupSession* soup_ = nullptr;
  SoupMessage* handshake_ = nullptr;
  SoupWebsocketConnection* ws_ = nullptr;
  guint timeout_ = 0;
  guint ping_ = 0;
  guint bus_watch_ = 0;

  GstElement* pipeline_ = nullptr;
  GstElement* publisher_ = nullptr;
  GstElement* subscriber_ = nullptr;
  GstWebRTCDataChannel* data_channel_ = nullptr;
  std::vector<std::string> publisher_mids_;
  std::vector<std::string> subscriber_mids_;
  std::uint32_t offer_id_ = 0;
  // True from asking for an offer until its answer is applied or the attempt fails.
  bool offer_in_flight_ = false;
  bool offer_again_ = false;

  GstElement* mic_bin_ = nullptr;
  GstElement* mic_src_ = nullptr;
  GstElement* gate_ = nullptr;
  GstElement* meter_ = nullptr;
  bool metering_ = false;
  std::function<void()> microphone_changed_;
  GstPad* mic_pad_ = nullptr;
  bool mic_caps_ = false;
  bool mic_muted_ = false;
  bool local_speaking_ = false;
  std::atomic<int> level_{127};
  // Starts at the full hold time, so a new microphone counts as silent until a loud buffer
  // arrives.
  int quiet_ms_ = kSpeakingHoldMs;  // capture thread only
  bool speaking_seen_ = false;      // capture thread only
  // Read by the RNNoise probe on the capture thread: RNNoise runs while wanted and someone hears or sees the
  // result (a closed gate sends silence anyway).
  struct DenoiseWish {
    // The main thread writes these flags and the probe reads them; being atomic, they need no lock
    // on the audio path.
    std::atomic<bool> wanted{false};
    std::atomic<bool> open{true};
    std::atomic<bool> metering{false};
  };
  std::shared_ptr<DenoiseWish> denoise_ = std::make_shared<DenoiseWish>();
  std::string mic_sid_;
  // The share sends its signal frames through this session and asks it for new offers, so both
  // kinds of track use the same publisher and the rule of one offer at a time.
  ScreenShareSender screen_{{[this](const std::string& frame) { send(frame); }, [this] { negotiate_publisher(); },
                             [this](Json event) { bridge_.emit(voice::kVoiceEvent, std::move(event)); }}};

  // Shared with the subscriber's streaming thread.
  std::mutex mutex_;
  std::map<std::string, std::string> mid_to_track_;
  std::map<std::string, std::pair<std::string, std::string>> owners_;  // track sid -> identity, source
  std::map<std::string, Playback> playbacks_;                          // by track sid
  std::map<std::string, double> gains_;                                // "identity\nsource" -> gain
  std::set<std::string> attached_;
  std::string output_device_;
  voice::VideoWatches videos_;  // safe on any thread
};

// Serves the page's commands with at most one Session. What must outlast a room is kept here: the
// chosen output, the gate with its key state and the wish for a meter. Calls about a room that
// does not exist are ignored or rejected.
class GstRoomEngine : public voice::RoomEngine, public voice::ScreenShareEngine {
 public:
  explicit GstRoomEngine(bridge::Bridge& bridge) : bridge_(bridge) {}

  void connect(const std::string& url, const std::string& token, Reply reply) override {
    // A join still waiting for the warm-up counts as busy too, so two quick calls cannot both go
    // on.
    if (session_ || waiting_join_) return reply.reject(voice::kFailureBusy);
    // GStreamer and the call's elements load on a worker (voice_warmup.h); the join goes on once they did.
    if (!media_warmup().ready()) {
      waiting_join_ = true;
      join_dropped_ = false;
      media_warmup().when_ready([this, url, token, reply] {
        // Cleared before connect() is called again, which would otherwise reject the join as busy.
        // A disconnect in the meantime has set join_dropped_, and the caller is told so.
        waiting_join_ = false;
        if (join_dropped_) return reply.reject(voice::kFailureNotConnected);
        connect(url, token, reply);
      });
      return;
    }
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    // Each room starts with the page's wishes unsaid (what came after the last room ended was for that one); a
    // key held now stays held.
    gate_.set_enabled(true);
    gate_.set_push_to_talk({}, false);
    // The session is stored before its connect() runs, because that can fail at once and call
    // drop_session().
    session_ = std::make_shared<Session>(bridge_, [this] { drop_session(); });
    session_->on_microphone_changed([this] { update_meter(); });
    if (output_device_) session_->set_output_device(output_device_);
    session_->connect(url, token, reply);
  }

  void disconnect(Reply reply) override {
    // Marks a waiting join as dropped; with none waiting it sets false. The local copy of the
    // pointer is needed because leave() leads to drop_session(), which empties session_.
    join_dropped_ = waiting_join_;
    if (auto session = session_) session->leave("client_initiated", true);
    reply.resolve(nullptr);
  }

  void publish_microphone(const std::optional<std::string>& device, bool muted, bool noise_suppression,
                          Reply reply) override {
    if (!session_) return reply.reject(voice::kFailureNotConnected);
    // The page's mute wish goes through the gate, and the gate's result decides. With push-to-talk
    // on and the key up, an unmuted microphone can still start closed.
    gate_.set_enabled(!muted);
    session_->publish_microphone(device, !gate_.open(), noise_suppression, reply);
  }
  void set_noise_suppression(bool enabled) override {
    if (session_) session_->set_noise_suppression(enabled);
  }

  void unpublish_microphone(Reply reply) override {
    if (session_) session_->unpublish_microphone();
    reply.resolve(nullptr);
  }

  void set_microphone_enabled(bool enabled) override {
    // An unchanged gate is still applied when it is not keyed, so that repeating the call sends
    // the current state again.
    if (gate_.set_enabled(enabled) || !gate_.keyed()) apply_gate();
  }
  void set_push_to_talk(const std::string& shortcut, bool allowed) override {
    if (gate_.set_push_to_talk(shortcut, allowed)) apply_gate();
  }
  // A global shortcut's press or release, straight from the grab (main thread).
  void key(const std::string& shortcut, bool pressed) {
    if (gate_.key(shortcut, pressed)) apply_gate();
  }
  void start_meter(const std::optional<std::string>& device, bool noise_suppression) override {
    meter_wanted_ = MeterWish{device, noise_suppression};
    // The wish stays stored after a failure, so a microphone published later in a call can still
    // feed the meter.
    if (!update_meter()) throw bridge::Failure(voice::kFailureMicrophone);
  }
  void stop_meter() override {
    meter_wanted_.reset();
    update_meter();
  }
  void set_playing(const std::string& track_sid, bool playing) override {
    if (session_) session_->set_playing(track_sid, playing);
  }
  void set_volume(const std::string& identity, const std::string& source, double gain) override {
    if (session_) session_->set_volume(identity, source, gain);
  }
  void set_output_device(const std::optional<std::string>& device) override {
    output_device_ = device;
    if (session_) session_->set_output_device(device);
  }
  void watch_video(const std::string& track_sid, bridge::Channel frames) override {
    if (session_) session_->watch_video(track_sid, std::move(frames));
  }
  void unwatch_video(const std::string& track_sid, const bridge::Channel& frames) override {
    if (session_) session_->unwatch_video(track_sid, frames);
  }
  void request_keyframe(const std::string& track_sid) override {
    if (session_) session_->request_keyframe(track_sid);
  }
  Json devices() override { return list_devices(); }
  Json screen_sources() override { return ScreenShareSender::sources(); }
  void start_screen_share(const voice::ScreenShareRequest& request, Reply reply) override {
    if (!session_) return reply.reject(voice::kFailureScreenNotConnected);
    session_->start_screen_share(request, reply);
  }
  void stop_screen_share(Reply reply) override {
    if (session_) session_->stop_screen_share();
    reply.resolve(nullptr);
  }
  void page_gone() override {
    // Nobody is left to release a key, read a meter or finish a join, so these wishes are dropped
    // before the room is left.
    gate_.reset();
    meter_wanted_.reset();
    update_meter();
    join_dropped_ = waiting_join_;
    if (auto session = session_) {
      warn("the page went away during a call; leaving the room");
      session->leave("page_gone", true);
    }
  }

 private:
  struct MeterWish {
    std::optional<std::string> device;
    bool noise_suppression = false;
  };

  void apply_gate() {
    if (session_) session_->set_microphone_open(gate_.open());
  }

  // The meter reads the call's capture when there is one, else a capture of its own. False when that cannot
  // be opened.
  bool update_meter() {
    bool in_call = session_ && session_->has_microphone();
    // Tells the session in both directions: on when its capture serves the meter, off when the
    // wish has gone or there is no microphone.
    if (session_) session_->set_metering(meter_wanted_ && in_call);
    if (!meter_wanted_ || in_call) {
      // During a call the microphone is not opened a second time. Without a wish this closes the
      // device as well.
      standalone_meter_.reset();
      return true;
    }
    // A repeated call with the same wish keeps the running capture. The comparison uses the device
    // that was asked for, not the one opened in its place, so a vanished device does not cause a
    // restart each time.
    if (standalone_meter_ && meter_device_ == meter_wanted_->device &&
        standalone_meter_->noise_suppression() == meter_wanted_->noise_suppression)
      return true;
    // The old capture is closed before the new one opens, which matters when both name the same
    // device.
    standalone_meter_.reset();
    // As in a call: a device that is gone is replaced by the default one.
    meter_device_ = meter_wanted_->device;
    auto device = meter_device_;
    if (device && !device->empty() && !Session::device_exists("inputs", *device)) device.reset();
    standalone_meter_ = LevelMeter::start(device, meter_wanted_->noise_suppression, [this](const Level& level) {
      bridge_.emit(voice::kVoiceEvent, {{"type", "level"}, {"rms", level.rms}, {"peak", level.peak}});
    });
    return standalone_meter_ != nullptr;
  }

  // The session said it ended; it is released once the current callback has returned.
  void drop_session() {
    // Called from inside the session's own leave(). Moving the pointer makes session_ empty at
    // once, so a new join is possible, while the posted task keeps the object alive until the
    // calls on the stack have returned.
    auto ended = std::move(session_);
    session_.reset();
    post_to_main([ended]() mutable {
      ended.reset();
      // A call leaves its buffers to the allocator's free lists (one arena per streaming thread): give the
      // pages back, so that leaving a call gives back its memory.
      malloc_trim(0);
    });
    // With the session gone, a meter still wanted switches to a capture of its own.
    update_meter();
  }

  bridge::Bridge& bridge_;
  std::shared_ptr<Session> session_;
  bool waiting_join_ = false;  // a join waits for the warm-up
  bool join_dropped_ = false;  // and was left (or its page went) before it went on
  std::optional<std::string> output_device_;
  voice::MicrophoneGate gate_;
  std::optional<MeterWish> meter_wanted_;
  std::unique_ptr<LevelMeter> standalone_meter_;
  std::optional<std::string> meter_device_;  // what the running meter was asked for
};

}  // namespace

void register_voice(Host& host) {
  // Created once and not deleted, so the plain pointers held by the commands, the warm-up callback
  // and the shortcut tap stay valid until the process ends.
  static GstRoomEngine* engine = new GstRoomEngine(*host.bridge);
  voice::register_voice_commands(*host.bridge, *engine);
  register_voice_warmup(*host.bridge);
  voice::register_screen_share_commands(*host.bridge, *engine);
  // Key events reach the gate directly here, without a detour through the page.
  host.global_shortcut_tap = [](const std::string& shortcut, bool pressed) { engine->key(shortcut, pressed); };
}

}  // namespace vesmaro::platform
