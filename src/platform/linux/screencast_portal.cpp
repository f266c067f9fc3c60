// The ScreenCast portal of xdg-desktop-portal, as the room engine's screen share uses it on Wayland.
#include "platform/linux/screencast_portal.h"

#include <gio/gunixfdlist.h>

namespace vesmaro::platform {
namespace {

using Kind = voice::ScreenSourceId::Kind;

void warn(const std::string& text) { g_warning("[voice] %s", text.c_str()); }

}  // namespace

namespace {

// One ScreenCast session: CreateSession, SelectSources (one screen or window, pointer drawn in), Start (the
// desktop's picker), OpenPipeWireRemote. Every request answers on its Request object's Response signal;
// response 1 is the user cancelling. The session's Closed signal (the desktop stopped the share) ends it.
class PortalSession {
 public:
  using Done = PortalScreenCast::Done;

  // Only stores the callbacks: the bus, the signals and `this` as their user data come into play
  // in start(). Until then an instance can be copied and the source destroyed without touching
  // D-Bus.
  PortalSession(Done done, std::function<void()> closed) : done_(std::move(done)), closed_(std::move(closed)) {}

  // Both subscriptions carry a raw `this`, so they go before the members do. Close is sent only
  // for a session the portal still has: session_ is empty before CreateSession has answered and
  // again after Closed.
  ~PortalSession() {
    unsubscribe();
    if (closed_signal_) g_dbus_connection_signal_unsubscribe(bus_, closed_signal_);
    if (bus_ && !session_.empty()) {
      // With a callback the pending call holds the connection until it is answered: without one, a connection
      // whose last reference goes below would drop the message unsent.
      g_dbus_connection_call(
          bus_, kPortal, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer) {
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (reply) g_variant_unref(reply);
          },
          nullptr);
    }
    if (bus_) g_object_unref(bus_);
  }

  // Sets off a chain in which each Response starts the next step: CreateSession, select_sources(),
  // start_cast(), open_remote(). Any failure leads to finish() instead. Without a session bus that
  // happens right here, so `done` can run before start() returns.
  void start() {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
      warn(std::string("no session bus for the screen cast portal: ") + (error ? error->message : "?"));
      g_clear_error(&error);
      return finish(std::nullopt, voice::kFailureScreenCapture);
    }
    const gchar* unique = g_dbus_connection_get_unique_name(bus_);
    // The portal builds request paths from the caller's unique name without its colon and with
    // dots as underscores: ":1.42" becomes "1_42". request() needs the same form to listen on the
    // right path.
    sender_ = unique ? unique + 1 : "";
    for (auto& c : sender_)
      if (c == '.') c = '_';
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("vesmaro"));
    request("CreateSession", &options, [](PortalSession& self, GVariant* results) {
      const gchar* handle = nullptr;
      // "&s" borrows the string from `results`, which is released once this step returns, so
      // session_ takes a copy.
      if (!g_variant_lookup(results, "session_handle", "&s", &handle) || !handle)
        return self.finish(std::nullopt, voice::kFailureScreenCapture);
      self.session_ = handle;
      self.closed_signal_ = g_dbus_connection_signal_subscribe(
          self.bus_, kPortal, "org.freedesktop.portal.Session", "Closed", self.session_.c_str(), nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
            auto* portal = static_cast<PortalSession*>(data);
            // The session is already gone on the portal's side; clearing the handle keeps the
            // destructor from sending it a Close.
            portal->session_.clear();
            if (portal->closed_) portal->closed_();
          },
          &self, nullptr);
      self.select_sources();
    });
  }

 private:
  static constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
  using Step = void (*)(PortalSession&, GVariant* results);
  // User data of a method call. The call has no cancellable, so its callback can run after the
  // session was destroyed; `self` may be used only while `alive` still locks.
  struct Pending {
    std::weak_ptr<bool> alive;
    PortalSession* self;
  };

  // Must follow CreateSession, as the request names session_. The answer's results are not needed:
  // a response of 0 is enough to go on to Start.
  void select_sources() {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(1 | 2));  // monitor | window
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(2));  // drawn into the picture
    request("SelectSources", &options, [](PortalSession& self, GVariant*) { self.start_cast(); });
  }

  void start_cast() {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    request("Start", &options, [](PortalSession& self, GVariant* results) {
      GVariant* streams = g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})"));
      // A successful answer without a stream leaves nothing to capture and is reported as a source
      // that is gone. Since "multiple" is off, only the first stream is read below.
      if (!streams || g_variant_n_children(streams) == 0) {
        if (streams) g_variant_unref(streams);
        return self.finish(std::nullopt, voice::kFailureScreenSourceGone);
      }
      CaptureOrigin origin;
      GVariant* props = nullptr;
      // "@a{sv}" hands out a new reference, so `props` needs its own unref besides the one for
      // `streams`.
      g_variant_get_child(streams, 0, "(u@a{sv})", &origin.pipewire_node, &props);
      gint32 width = 0, height = 0;
      if (g_variant_lookup(props, "size", "(ii)", &width, &height)) {
        origin.width = width;
        origin.height = height;
      }
      // Both properties are optional: without "size" the origin keeps 0 x 0, and without
      // "source_type" it counts as a monitor. Only type 2 makes it a window.
      guint32 type = 1;
      g_variant_lookup(props, "source_type", "u", &type);
      origin.kind = type == 2 ? Kind::Window : Kind::Monitor;
      g_variant_unref(props);
      g_variant_unref(streams);
      self.open_remote(origin);
    });
  }

  // Unlike the earlier steps, this method returns its result directly and has no Request object,
  // so it is called synchronously and blocks the thread until the portal replies or the call times
  // out.
  void open_remote(CaptureOrigin origin) {
    GError* error = nullptr;
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus_, kPortal, kPath, kScreenCast, "OpenPipeWireRemote", g_variant_new("(oa{sv})", session_.c_str(), nullptr),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &fds, nullptr, &error);
    if (!reply) {
      warn(std::string("the portal gave no PipeWire remote: ") + (error ? error->message : "?"));
      g_clear_error(&error);
      return finish(std::nullopt, voice::kFailureScreenCapture);
    }
    gint32 handle = 0;
    g_variant_get(reply, "(h)", &handle);
    g_variant_unref(reply);
    // The reply holds only an index into the descriptor list. g_unix_fd_list_get duplicates the
    // descriptor, so it outlives the list and belongs to whoever receives the origin.
    origin.pipewire_fd = g_unix_fd_list_get(fds, handle, &error);
    g_object_unref(fds);
    if (origin.pipewire_fd < 0) {
      g_clear_error(&error);
      return finish(std::nullopt, voice::kFailureScreenCapture);
    }
    finish(origin, nullptr);
  }

  // Calls a portal method whose answer comes as a Response on a Request object; `next` gets the results.
  void request(const char* method, GVariantBuilder* options, Step next) {
    // The counter gives every request its own path: the first call of sender "1_42" listens on
    // ".../request/1_42/vesmaro1", the second on ".../request/1_42/vesmaro2".
    std::string token = "vesmaro" + std::to_string(++tokens_);
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    std::string path = "/org/freedesktop/portal/desktop/request/" + sender_ + "/" + token;
    // Only one request is awaited at a time, so the previous Response subscription is dropped
    // first. The new one is in place before the call goes out; otherwise a quick Response could be
    // missed.
    unsubscribe();
    next_ = next;
    response_signal_ = g_dbus_connection_signal_subscribe(
        bus_, kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data) {
          auto* self = static_cast<PortalSession*>(data);
          guint32 response = 2;
          GVariant* results = nullptr;
          g_variant_get(parameters, "(u@a{sv})", &response, &results);
          Step step = self->next_;
          // Cleared before the step runs, because the step may call request(), which stores its
          // own successor here. After the step only the local `results` is touched: `done` may
          // have destroyed the session by then.
          self->next_ = nullptr;
          if (response == 0 && step) step(*self, results);
          else self->finish(std::nullopt, response == 1 ? PortalScreenCast::kCancelled : voice::kFailureScreenCapture);
          if (results) g_variant_unref(results);
        },
        this, nullptr);
    // The argument shape depends on the call: CreateSession has no session handle yet, Start takes
    // a parent window string between handle and options, and SelectSources takes just the handle
    // and options.
    GVariant* args = session_.empty()                 ? g_variant_new("(a{sv})", options)
                     : std::string(method) == "Start" ? g_variant_new("(osa{sv})", session_.c_str(), "", options)
                                                      : g_variant_new("(oa{sv})", session_.c_str(), options);
    g_dbus_connection_call(
        bus_, kPortal, kPath, kScreenCast, method, args, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          if (reply) {
            g_variant_unref(reply);
            return;
          }
          // No portal on the bus (or it refused the call): no Response will come.
          warn(std::string("the screen cast portal did not answer: ") + (error ? error->message : "?"));
          g_clear_error(&error);
          // GDBus answers on the main context that made the call: the session may be gone by now.
          if (pending->alive.lock()) pending->self->finish(std::nullopt, voice::kFailureScreenCapture);
        },
        new Pending{alive_, this});
  }

  // Moves `done_` out before calling it, so a second finish() reports nothing and the callback is
  // free to destroy this object; no member may be used after that call.
  void finish(std::optional<CaptureOrigin> origin, const char* failure) {
    unsubscribe();
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(origin), failure);
  }

  void unsubscribe() {
    if (response_signal_) g_dbus_connection_signal_unsubscribe(bus_, response_signal_);
    response_signal_ = 0;
  }

  Done done_;
  std::function<void()> closed_;
  GDBusConnection* bus_ = nullptr;
  std::string sender_;
  std::string session_;
  int tokens_ = 0;
  guint response_signal_ = 0;
  guint closed_signal_ = 0;
  Step next_ = nullptr;
  // Its value is never read; only its lifetime counts, as the weak pointers in Pending expire with
  // it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

struct PortalScreenCast::Impl {
  PortalSession session;
};

// The temporary session is copied into the heap object before start(). From start() on, D-Bus
// callbacks hold the address of the session, so it must stay where it is.
PortalScreenCast::PortalScreenCast(Done done, std::function<void()> closed)
    : impl_(std::make_unique<Impl>(Impl{PortalSession(std::move(done), std::move(closed))})) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
PortalScreenCast::~PortalScreenCast() = default;
void PortalScreenCast::start() { impl_->session.start(); }

}  // namespace vesmaro::platform
