// Screen sharing on Linux. X11: ximagesrc on a monitor's area or on one window, with the choice made in the
// page from screen_sources. Wayland: the ScreenCast portal (xdg-desktop-portal over D-Bus) shows the
// desktop's own picker and hands over a PipeWire stream for pipewiresrc. Either way the pictures go through
// vp8enc (realtime) and rtpvp8pay to a new sending section of the publisher; the system sound, when asked
// for, comes from the default output's monitor with the app's own playback moved out of it (SystemAudio).
#include "platform/linux/screen_capture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <sstream>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include "platform/linux/host.h"
#include "platform/linux/screencast_portal.h"

namespace vesmaro::platform {
namespace {

using bridge::Json;
using Kind = voice::ScreenSourceId::Kind;

void warn(const std::string& text) { g_warning("[voice] %s", text.c_str()); }

// The user closed the desktop's picker: the start answers {cancelled: true} rather than failing.
constexpr const char* kCancelled = PortalScreenCast::kCancelled;

Display* x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

std::string window_name(Display* dpy, Window window) {
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* legacy = nullptr;
    if (XFetchName(dpy, window, &legacy) && legacy) {
      name = legacy;
      XFree(legacy);
    }
  }
  return name;
}

// The desktop's list of application windows (a window manager keeps it), else the root's mapped children.
std::vector<Window> top_level_windows(Display* dpy) {
  std::vector<Window> out;
  Window root = DefaultRootWindow(dpy);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", True);
  if (list != None && XGetWindowProperty(dpy, root, list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                                         &data) == Success) {
    if (data && format == 32) {
      auto* windows = reinterpret_cast<unsigned long*>(data);
      out.assign(windows, windows + count);
    }
    if (data) XFree(data);
  }
  if (!out.empty()) return out;
  Window parent = 0, root_return = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(dpy, root, &root_return, &parent, &children, &n) && children) {
    out.assign(children, children + n);
    XFree(children);
  }
  return out;
}

bool x11_window_alive(unsigned long xid) {
  Display* dpy = x11_display();
  if (!dpy) return false;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes;
  Status ok = XGetWindowAttributes(dpy, xid, &attributes);
  bool error = gdk_x11_display_error_trap_pop(display) != 0;
  return ok && !error;
}

// ---- system sound -----------------------------------------------------------------------------------

// Runs pactl (PulseAudio, or PipeWire's PulseAudio server) and gives its output; nothing on failure.
std::optional<std::string> pactl(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("pactl")};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  bool ran = g_spawn_sync(nullptr, argv.data(), nullptr,
                          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                          &out, nullptr, &status, &error);
  std::string text = out ? out : "";
  g_free(out);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

constexpr const char* kShareSinkPrefix = "vesmaro_share_";  // + the process id

std::mutex pinned_mutex;
std::string pinned_output;  // the real output while a share records the sound

// The default output's sound without the app's own playback: a null sink becomes the default output and
// takes every other program's stream, a loopback plays it on the real output again (so the user still hears
// it), and the share records the null sink's monitor. The app's voice playback stays on the real output
// (pinned there, also for people who join meanwhile), outside what is recorded, so the people in the room
// never hear themselves back. The default and the streams return when the share ends.
class SystemAudio {
 public:
  static std::unique_ptr<SystemAudio> route() {
    remove_leftovers();
    auto output = pactl({"get-default-sink"});
    if (!output || output->empty()) return nullptr;
    auto audio = std::unique_ptr<SystemAudio>(new SystemAudio());
    audio->output_ = *output;
    audio->sink_ = kShareSinkPrefix + std::to_string(getpid());
    auto null_sink = pactl({"load-module", "module-null-sink", "sink_name=" + audio->sink_,
                            "sink_properties=device.description=Vesmaro-screen-share"});
    if (!null_sink) return nullptr;
    audio->modules_.push_back(*null_sink);
    auto loopback =
        pactl({"load-module", "module-loopback", "source=" + audio->sink_ + ".monitor", "sink=" + audio->output_,
               "latency_msec=30", "source_dont_move=true", "sink_dont_move=true"});
    if (!loopback) return nullptr;
    audio->modules_.push_back(*loopback);
    {
      std::lock_guard lock(pinned_mutex);
      pinned_output = audio->output_;
    }
    // The default first: streams that follow it (the app's own among them) are then moved back by name,
    // which binds them to the real output.
    audio->defaulted_ = pactl({"set-default-sink", audio->sink_}).has_value();
    audio->move_others(*loopback);
    return audio;
  }

  ~SystemAudio() {
    if (defaulted_) pactl({"set-default-sink", output_});
    for (const auto& input : moved_) pactl({"move-sink-input", input, output_});
    // Streams that started during the share follow the null sink's removal to the default output.
    for (auto module = modules_.rbegin(); module != modules_.rend(); ++module) pactl({"unload-module", *module});
    std::lock_guard lock(pinned_mutex);
    pinned_output.clear();
  }

  std::string device() const { return sink_ + ".monitor"; }

 private:
  SystemAudio() = default;

  // A share of an app that ended without cleaning up (it crashed) left its null sink as the default and its
  // loopback to the real output: the real output becomes the default again and both modules go. Another
  // running instance's share is left alone.
  static void remove_leftovers() {
    auto modules = pactl({"list", "short", "modules"});
    if (!modules) return;
    const std::string prefix = kShareSinkPrefix;
    auto default_sink = pactl({"get-default-sink"}).value_or("");
    std::vector<std::string> unload;
    std::istringstream lines(*modules);
    for (std::string line; std::getline(lines, line);) {
      auto at = line.find(prefix);
      if (at == std::string::npos) continue;
      std::size_t digits = at + prefix.size();
      std::size_t end = digits;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      if (end == digits) continue;
      int pid = std::atoi(line.substr(digits, end - digits).c_str());
      if (pid == getpid() || kill(pid, 0) == 0) continue;  // still running
      std::string sink = prefix + std::to_string(pid);
      if (line.find("module-loopback") != std::string::npos && default_sink == sink) {
        auto real = line.find("sink=");
        if (real != std::string::npos) {
          std::string name = line.substr(real + 5, line.find_first_of(" \t", real + 5) - real - 5);
          if (!name.empty() && pactl({"set-default-sink", name})) default_sink = name;
        }
      }
      unload.push_back(line.substr(0, line.find('\t')));
    }
    for (const auto& module : unload) pactl({"unload-module", module});
  }

  // pactl's JSON gives some numbers as numbers and some as texts; both read as text here.
  static std::string text_of(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return {};
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number_integer()) return std::to_string(found->get<std::int64_t>());
    return {};
  }

  void move_others(const std::string& loopback_module) {
    auto listing = pactl({"--format=json", "list", "sink-inputs"});
    auto sinks = pactl({"--format=json", "list", "short", "sinks"});
    if (!listing || !sinks) return;
    auto inputs = Json::parse(*listing, nullptr, false);
    auto sink_list = Json::parse(*sinks, nullptr, false);
    if (!inputs.is_array() || !sink_list.is_array()) return;
    std::string output_index;
    for (const auto& sink : sink_list)
      if (sink.is_object() && text_of(sink, "name") == output_) output_index = text_of(sink, "index");
    const std::string own_pid = std::to_string(getpid());
    for (const auto& input : inputs) {
      if (!input.is_object()) continue;
      auto props = input.find("properties");
      if (props != input.end() && props->is_object() && text_of(*props, "application.process.id") == own_pid) {
        if (text_of(input, "sink") != output_index) pactl({"move-sink-input", text_of(input, "index"), output_});
        continue;
      }
      if (text_of(input, "owner_module") == loopback_module) continue;
      if (text_of(input, "sink") != output_index) continue;
      std::string index = text_of(input, "index");
      if (!index.empty() && pactl({"move-sink-input", index, sink_})) moved_.push_back(index);
    }
  }

  std::string output_;
  std::string sink_;
  std::vector<std::string> modules_;
  std::vector<std::string> moved_;
  bool defaulted_ = false;
};

}  // namespace

std::vector<CaptureOrigin> x11_capture_sources() {
  std::vector<CaptureOrigin> out;
  Display* dpy = x11_display();
  if (!dpy) return out;
  GdkDisplay* display = gdk_display_get_default();
  int monitors = gdk_display_get_n_monitors(display);
  for (int i = 0; i < monitors; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    CaptureOrigin origin;
    origin.kind = Kind::Monitor;
    const char* model = gdk_monitor_get_model(monitor);
    origin.label = model && *model ? model : "";
    origin.x = area.x * scale;
    origin.y = area.y * scale;
    origin.width = area.width * scale;
    origin.height = area.height * scale;
    origin.xid = static_cast<unsigned long>(i);
    out.push_back(origin);
  }
  gdk_x11_display_error_trap_push(display);
  for (Window window : top_level_windows(dpy)) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.override_redirect || attributes.c_class != InputOutput)
      continue;
    if (attributes.width < 32 || attributes.height < 32) continue;
    std::string name = window_name(dpy, window);
    if (name.empty()) continue;
    CaptureOrigin origin;
    origin.kind = Kind::Window;
    origin.label = name;
    origin.width = attributes.width;
    origin.height = attributes.height;
    origin.xid = window;
    out.push_back(origin);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return out;
}

bool is_screen_share_sink(const std::string& name) { return name.starts_with(kShareSinkPrefix); }

std::string pinned_playback_output() {
  std::lock_guard lock(pinned_mutex);
  return pinned_output;
}

bool wayland_session() {
  GdkDisplay* display = gdk_display_get_default();
  return display && !GDK_IS_X11_DISPLAY(display);
}

// ---- the branches ---------------------------------------------------------------------------------------

// The share's media in the room pipeline: a video bin and, when asked, a sound bin, each linked to a sending
// section of the publisher. Removed (NULL state, pads released) when destroyed.
class ScreenCapture {
 public:
  ScreenCapture(GstElement* pipeline, GstElement* publisher) : pipeline_(pipeline), publisher_(publisher) {}
  ~ScreenCapture() {
    if (watch_) g_source_remove(watch_);
    for (auto& branch : branches_) {
      gst_element_set_state(branch.bin, GST_STATE_NULL);
      if (branch.pad) {
        // The section stops sending; the next offer tells the server the track is gone.
        GstWebRTCRTPTransceiver* transceiver = nullptr;
        g_object_get(branch.pad, "transceiver", &transceiver, nullptr);
        if (transceiver) {
          g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE, nullptr);
          gst_object_unref(transceiver);
        }
        gst_element_release_request_pad(publisher_, branch.pad);
        gst_object_unref(branch.pad);
      }
      gst_bin_remove(GST_BIN(pipeline_), branch.bin);
    }
    audio_.reset();
    if (pipewire_fd_ >= 0) ::close(pipewire_fd_);
  }

  // Builds the video branch; false (with `error`) when it cannot run.
  bool add_video(const CaptureOrigin& origin, const voice::VideoPlan& plan, std::string& error) {
    GstElement* source = nullptr;
    if (origin.pipewire_fd >= 0) {
      pipewire_fd_ = origin.pipewire_fd;
      source = gst_element_factory_make("pipewiresrc", "screen-src");
      if (!source) return error = "pipewiresrc is missing (gstreamer1.0-pipewire)", false;
      std::string node = std::to_string(origin.pipewire_node);
      g_object_set(source, "fd", origin.pipewire_fd, "path", node.c_str(), "do-timestamp", TRUE, "keepalive-time", 1000,
                   "always-copy", TRUE, nullptr);
    } else {
      source = gst_element_factory_make("ximagesrc", "screen-src");
      if (!source) return error = "ximagesrc is missing (gstreamer1.0-plugins-good)", false;
      g_object_set(source, "use-damage", FALSE, "show-pointer", TRUE, nullptr);
      if (origin.kind == Kind::Window) {
        g_object_set(source, "xid", static_cast<guint64>(origin.xid), nullptr);
      } else {
        g_object_set(source, "startx", static_cast<guint>(origin.x), "starty", static_cast<guint>(origin.y), "endx",
                     static_cast<guint>(origin.x + origin.width - 1), "endy",
                     static_cast<guint>(origin.y + origin.height - 1), nullptr);
      }
      if (Display* dpy = x11_display()) g_object_set(source, "display-name", DisplayString(dpy), nullptr);
    }
    // Scaled while still in the capture's format and then converted: the conversion works on the smaller picture
    // (720p from a 1080p screen: about 45 % of a core instead of 75 % the other way round).
    std::string rest =
        "capsfilter caps=video/x-raw,framerate=" + std::to_string(plan.frame_rate) +
        "/1 ! queue leaky=downstream max-size-buffers=2 max-size-bytes=0 max-size-time=0 ! videorate "
        "skip-to-first=true ! "
        "videoscale add-borders=true ! video/x-raw,pixel-aspect-ratio=1/1,width=" +
        std::to_string(plan.width) + ",height=" + std::to_string(plan.height) +
        " ! videoconvert ! video/x-raw,format=I420,framerate=" + std::to_string(plan.frame_rate) +
        "/1 ! vp8enc name=enc deadline=1 end-usage=cbr lag-in-frames=0 " +
        "token-partitions=2 cpu-used=" + std::to_string(plan.cpu_used) + " threads=" + std::to_string(plan.threads) +
        " target-bitrate=" + std::to_string(plan.bitrate) +
        " keyframe-max-dist=" + std::to_string(plan.keyframe_distance) +
        " ! rtpvp8pay pt=96 picture-id-mode=15-bit mtu=1200 ! capsfilter caps=\"application/x-rtp,media=video,"
        "encoding-name=VP8,payload=96,clock-rate=90000,rtcp-fb-nack=(boolean)true,rtcp-fb-nack-pli=(boolean)true,"
        "rtcp-fb-ccm-fir=(boolean)true\"";
    GError* parse_error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(rest.c_str(), TRUE, &parse_error);
    if (!bin) {
      error = std::string("video branch not built: ") + (parse_error ? parse_error->message : "?");
      g_clear_error(&parse_error);
      gst_object_unref(source);
      return false;
    }
    // The source goes in front of the bin's ghosted sink.
    GstElement* outer = gst_bin_new("screen-video");
    gst_bin_add_many(GST_BIN(outer), source, bin, nullptr);
    if (!gst_element_link(source, bin)) {
      gst_object_unref(outer);
      return error = "the capture does not link to the encoder", false;
    }
    GstPad* inner = gst_element_get_static_pad(bin, "src");
    gst_element_add_pad(outer, gst_ghost_pad_new("src", inner));
    gst_object_unref(inner);
    return open_branch(outer, "the screen cannot be captured", error);
  }

  bool add_audio(std::string& error) {
    audio_ = SystemAudio::route();
    std::string device = audio_ ? audio_->device() : "@DEFAULT_MONITOR@";
    if (!audio_) warn("the app's own playback could not be kept out of the shared sound; sharing the whole output");
    GError* parse_error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        "pulsesrc name=src latency-time=20000 ! audio/x-raw,channels=2 ! "
        "queue leaky=downstream max-size-time=200000000 max-size-buffers=0 max-size-bytes=0 ! audioconvert ! "
        "audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! "
        "opusenc bitrate=96000 frame-size=20 audio-type=generic ! rtpopuspay pt=111 ! "
        "capsfilter caps=application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000",
        TRUE, &parse_error);
    if (!bin) {
      error = std::string("sound branch not built: ") + (parse_error ? parse_error->message : "?");
      g_clear_error(&parse_error);
      return false;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(bin), "src");
    g_object_set(src, "device", device.c_str(), "client-name", "Vesmaro screen share", nullptr);
    gst_object_unref(src);
    return open_branch(bin, "the output's sound cannot be recorded", error);
  }

  // Starts the branches; `ready` runs on the main thread once each section's caps reached the publisher.
  void run(std::function<void()> ready) {
    ready_ = std::move(ready);
    for (auto& branch : branches_) gst_element_sync_state_with_parent(branch.bin);
  }

  // Calls `gone` once when the shared window disappears (X11 windows only).
  void watch_window(unsigned long xid, std::function<void()> gone) {
    xid_ = xid;
    gone_ = std::move(gone);
    watch_ = g_timeout_add(250, on_watch, this);
  }

  bool ready() const {
    for (const auto& branch : branches_)
      if (!branch.caps->load()) return false;
    return !branches_.empty();
  }

  bool owns(GstObject* origin) const {
    for (const auto& branch : branches_)
      if (origin == GST_OBJECT(branch.bin) || gst_object_has_as_ancestor(origin, GST_OBJECT(branch.bin))) return true;
    return false;
  }

  // mid of the video (0) or sound (1) section, once webrtcbin gave it one.
  std::string mid(std::size_t index) const {
    if (index >= branches_.size() || !branches_[index].pad) return {};
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(branches_[index].pad, "transceiver", &transceiver, nullptr);
    if (!transceiver) return {};
    gchar* value = nullptr;
    g_object_get(transceiver, "mid", &value, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    gst_object_unref(transceiver);
    return out;
  }

  std::size_t branch_count() const { return branches_.size(); }
  // The shared window no longer exists (a capture error is then the window going away).
  bool window_gone() const { return xid_ && !x11_window_alive(xid_); }

 private:
  struct Branch {
    GstElement* bin = nullptr;
    GstPad* pad = nullptr;
    std::shared_ptr<std::atomic<bool>> caps = std::make_shared<std::atomic<bool>>(false);
  };

  // Opens the devices of a branch before anything is announced (a capture that cannot start fails here), then
  // adds it; false with `failure` in `error` when it does not open.
  bool open_branch(GstElement* bin, const char* failure, std::string& error) {
    if (gst_element_set_state(bin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(bin, GST_STATE_NULL);
      gst_object_unref(bin);
      error = failure;
      return false;
    }
    add_branch(bin);
    return true;
  }

  void add_branch(GstElement* bin) {
    gst_bin_add(GST_BIN(pipeline_), bin);
    Branch branch;
    branch.bin = bin;
    branch.pad = gst_element_request_pad_simple(publisher_, "sink_%u");
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(branch.pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
      // A transceiver webrtcbin hands out again may still be inactive from an earlier share.
      g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
      gst_object_unref(transceiver);
    }
    GstPad* out = gst_element_get_static_pad(bin, "src");
    gst_pad_link(out, branch.pad);
    gst_object_unref(out);
    // Streaming thread: the first caps on the section; the offer may describe it from now on.
    auto* flag = new std::pair<std::shared_ptr<std::atomic<bool>>, ScreenCapture*>(branch.caps, this);
    gst_pad_add_probe(
        branch.pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
          if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
          auto* pair = static_cast<std::pair<std::shared_ptr<std::atomic<bool>>, ScreenCapture*>*>(data);
          pair->first->store(true);
          std::weak_ptr<bool> alive = pair->second->alive_;
          auto* self = pair->second;
          post_to_main([alive, self] {
            if (alive.lock() && self->ready() && self->ready_) self->ready_();
          });
          return GST_PAD_PROBE_REMOVE;
        },
        flag,
        [](gpointer data) {
          delete static_cast<std::pair<std::shared_ptr<std::atomic<bool>>, ScreenCapture*>*>(data);
        });
    branches_.push_back(branch);
  }

  static gboolean on_watch(gpointer data) {
    auto* self = static_cast<ScreenCapture*>(data);
    if (x11_window_alive(self->xid_)) return G_SOURCE_CONTINUE;
    self->watch_ = 0;
    auto gone = std::move(self->gone_);
    if (gone) gone();  // may destroy self
    return G_SOURCE_REMOVE;
  }

  GstElement* pipeline_;
  GstElement* publisher_;
  std::vector<Branch> branches_;
  std::unique_ptr<SystemAudio> audio_;
  std::function<void()> ready_;
  int pipewire_fd_ = -1;
  unsigned long xid_ = 0;
  std::function<void()> gone_;
  guint watch_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- the share of a session ---------------------------------------------------------------------------

ScreenShareSender::ScreenShareSender(ScreenShareHooks hooks) : hooks_(std::move(hooks)) {}
ScreenShareSender::~ScreenShareSender() { close(); }

Json ScreenShareSender::sources() {
  Json list = Json::array();
  if (wayland_session()) return {{"system", true}, {"sources", list}};
  for (const auto& origin : x11_capture_sources()) {
    list.push_back({{"id", voice::format_source_id({origin.kind, origin.xid})},
                    {"kind", voice::display_surface(origin.kind)},
                    {"label", origin.label},
                    {"width", origin.width},
                    {"height", origin.height}});
  }
  return {{"system", false}, {"sources", list}};
}

void ScreenShareSender::start(GstElement* pipeline, GstElement* publisher, const voice::ScreenShareRequest& request,
                              bridge::Reply reply) {
  if (!pipeline || !publisher) return reply.reject(voice::kFailureScreenNotConnected);
  if (reply_ || portal_ || capture_) return reply.reject(voice::kFailureScreenBusy);
  pipeline_ = pipeline;
  publisher_ = publisher;
  request_ = request;
  reply_ = reply;
  if (wayland_session()) {
    std::weak_ptr<bool> alive = alive_;
    portal_ = std::make_unique<PortalScreenCast>(
        [this, alive](std::optional<CaptureOrigin> origin, const char* failure) {
          post_to_main([this, alive, origin, failure] {
            if (!alive.lock() || !reply_) {
              if (origin && origin->pipewire_fd >= 0) ::close(origin->pipewire_fd);
              return;
            }
            if (!origin) return end(failure, {});
            begin(*origin);
          });
        },
        [this, alive] {
          post_to_main([this, alive] {
            if (alive.lock()) end(voice::kFailureScreenSourceGone, "source_gone");
          });
        });
    portal_->start();
    return;
  }
  auto sources = x11_capture_sources();
  std::optional<voice::ScreenSourceId> wanted;
  if (request.source_id) wanted = voice::parse_source_id(*request.source_id);
  for (const auto& origin : sources) {
    bool match = wanted ? origin.kind == wanted->kind && origin.xid == wanted->value : origin.kind == Kind::Monitor;
    if (match) return begin(origin);
  }
  end(voice::kFailureScreenSourceGone, {});
}

void ScreenShareSender::begin(const CaptureOrigin& origin) {
  auto plan = voice::plan_video(request_, origin.width, origin.height, std::thread::hardware_concurrency());
  auto capture = std::make_unique<ScreenCapture>(pipeline_, publisher_);
  std::string error;
  if (!capture->add_video(origin, plan, error) || (request_.audio && !capture->add_audio(error))) {
    warn("screen share: " + error);
    capture_ = std::move(capture);
    return end(voice::kFailureScreenCapture, {});
  }
  capture_ = std::move(capture);
  ++generation_;
  video_cid_ = "vesmaro-screen-" + std::to_string(generation_);
  audio_cid_ = request_.audio ? "vesmaro-screen-audio-" + std::to_string(generation_) : "";
  video_sid_.clear();
  audio_sid_.clear();
  surface_ = voice::display_surface(origin.kind);
  width_ = plan.width;
  height_ = plan.height;
  std::weak_ptr<bool> alive = alive_;
  if (origin.kind == Kind::Window && origin.pipewire_fd < 0) {
    capture_->watch_window(origin.xid, [this, alive] {
      post_to_main([this, alive] {
        if (alive.lock()) end(voice::kFailureScreenSourceGone, "source_gone");
      });
    });
  }
  hooks_.send(voice::screen_video_track_request(video_cid_, plan.width, plan.height, plan.bitrate));
  if (!audio_cid_.empty()) hooks_.send(voice::screen_audio_track_request(audio_cid_));
  capture_->run([this, alive] {
    if (alive.lock()) hooks_.renegotiate();
  });
  // The publisher's offers wait for the share's first pictures; a capture that never gives one must not hold
  // them back for good.
  if (first_picture_timer_) g_source_remove(first_picture_timer_);
  first_picture_timer_ = g_timeout_add_seconds(kFirstPictureS, on_first_picture_timeout, this);
}

gboolean ScreenShareSender::on_first_picture_timeout(gpointer data) {
  auto* self = static_cast<ScreenShareSender*>(data);
  self->first_picture_timer_ = 0;
  if (self->capture_ && !self->capture_->ready()) {
    warn("screen share: the capture gave no picture in " + std::to_string(kFirstPictureS) + " s");
    self->end(voice::kFailureScreenCapture, "capture_failed");
  }
  return G_SOURCE_REMOVE;
}

void ScreenShareSender::maybe_resolve() {
  if (!reply_ || video_sid_.empty() || (!audio_cid_.empty() && audio_sid_.empty())) return;
  reply_->resolve({{"videoTrackSid", video_sid_},
                   {"audioTrackSid", audio_sid_.empty() ? Json(nullptr) : Json(audio_sid_)},
                   {"displaySurface", surface_},
                   {"width", width_},
                   {"height", height_}});
  reply_.reset();
}

bool ScreenShareSender::owns_track(const std::string& cid) const {
  return !cid.empty() && (cid == video_cid_ || cid == audio_cid_);
}

bool ScreenShareSender::track_published(const std::string& cid, const std::string& track_sid) {
  if (!owns_track(cid)) return false;
  (cid == video_cid_ ? video_sid_ : audio_sid_) = track_sid;
  maybe_resolve();
  return true;
}

bool ScreenShareSender::track_refused(const std::string& cid, const std::string& why) {
  if (!owns_track(cid)) return false;
  warn("the media server refused the screen share: " + why);
  end(voice::kFailureScreenRefused, {});
  return true;
}

bool ScreenShareSender::pipeline_error(GstObject* origin, const std::string& text) {
  if (!capture_ || !capture_->owns(origin)) return false;
  if (capture_->window_gone()) {
    end(voice::kFailureScreenSourceGone, "source_gone");
    return true;
  }
  warn("screen share capture failed: " + text);
  end(voice::kFailureScreenCapture, "capture_failed");
  return true;
}

bool ScreenShareSender::sections_ready() const { return !capture_ || capture_->ready(); }

void ScreenShareSender::add_track_ids(std::map<std::string, std::string>& track_ids) const {
  if (!capture_) return;
  std::string video = capture_->mid(0);
  if (!video.empty()) track_ids[video] = video_cid_;
  if (capture_->branch_count() > 1) {
    std::string audio = capture_->mid(1);
    if (!audio.empty()) track_ids[audio] = audio_cid_;
  }
}

void ScreenShareSender::stop() { end(nullptr, {}); }

void ScreenShareSender::close() {
  if (first_picture_timer_) g_source_remove(first_picture_timer_);
  first_picture_timer_ = 0;
  if (reply_) reply_->reject(voice::kFailureScreenNotConnected);
  reply_.reset();
  capture_.reset();
  portal_.reset();
}

// Ends the share or its start: a waiting start fails with `failure`; with a `reason`, the page is told.
void ScreenShareSender::end(const char* failure, const std::string& reason) {
  if (first_picture_timer_) g_source_remove(first_picture_timer_);
  first_picture_timer_ = 0;
  bool had_media = capture_ != nullptr;
  bool was_live = had_media && !reply_;
  if (reply_) {
    if (failure == kCancelled) reply_->resolve({{"cancelled", true}});
    else reply_->reject(failure ? failure : voice::kFailureScreenCapture);
    reply_.reset();
  }
  capture_.reset();
  portal_.reset();
  video_cid_.clear();
  audio_cid_.clear();
  video_sid_.clear();
  audio_sid_.clear();
  if (had_media) hooks_.renegotiate();
  if (was_live && !reason.empty()) hooks_.emit({{"type", "screenShareEnded"}, {"reason", reason}});
}

}  // namespace vesmaro::platform
