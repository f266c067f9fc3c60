#pragma once
// Host <-> page bridge: the command registry, the call check and dispatch.
//
// A page calls `invoke(name, args)`. The platform layer hands each call to Bridge::handle() on the main
// thread with the raw message text, the caller's origin and a reply callback; the bridge answers through
// that callback exactly once, always on the main thread.
//
// Registering (on the main thread, before the window loads its page):
//
//   bridge.command("sync_tray_menu_state", bridge::Run::Main, [](bridge::Call& call) -> bridge::Json {
//     bool signed_in = call.arg<bool>("isAuthenticated");         // throws ArgumentError -> argument error
//     auto presence = call.optional_arg<std::string>("presencePreference");
//     ...
//     return nullptr;                                              // the page receives null
//   });
//   bridge.command("upload_presigned_post", bridge::Run::Blocking, [](bridge::Call& call) -> bridge::Json {
//     auto bytes = call.arg<std::vector<std::uint8_t>>("fileBytes");
//     if (!sent) throw bridge::Failure("Dosya yüklenemedi.");      // the page's promise rejects with this text
//     return nullptr;
//   });
//   bridge.facility("global-shortcut", "register", bridge::Run::Main, handler);  // "plugin:global-shortcut|register"
//   bridge.command_deferred("pick_something", [](bridge::Call& call, bridge::Reply reply) {
//     // runs on the main thread; complete `reply` later, from any thread, exactly once
//   });
//
// Where bodies run:
//   Run::Main    at once on the main thread (window, tray and menu work; quick bookkeeping).
//   Run::Worker  on the bridge's worker pool of four threads: short calls that may block briefly (a D-Bus
//                question, a small file, starting a program). The answer is marshalled back to the main
//                thread before it reaches the page.
//   Run::Blocking on a pool that grows with the calls in flight: work that may take minutes (dialogs,
//                transfers, update downloads, keyring prompts), so that it never holds up the short calls.
//   Deferred     on the main thread, finishing later through the Reply it is given (GTK dialogs, portals).
// Read every argument before doing anything: an argument error then leaves nothing half done. A deferred
// body's Call lives only while the body runs: copy the arguments (and channels) it needs later.
//
// Failing: throw bridge::Failure(value); the page's promise rejects with `value` (host commands: a plain
// Turkish text). Any other exception becomes a generic failure text; nothing escapes to the event loop.
//
// Talking to pages from a body, from any thread:
//   call.bridge().emit("vesmaro://tray-action", payload);   // every page listener of that event
//   call.bridge().emit_when_listened(event, payload);       // or, with none yet, the first page that listens
//   bridge::Channel ch = call.channel("handler");          // a channel object the page passed as an argument
//   ch.send(message);                                       // delivered to that page's channel callback
//   call.bridge().post([] { ... });                         // run something on the main thread
//
// The call check: the message must come from the main frame of one of the app's own pages: the message handler
// exists only in the bridge's own script world, whose one script runs in the main frame and alone holds the
// page token (page script and frames can read neither, page_script.h); then a registered command passes;
// "plugin:<facility>|<op>" passes only when the window's grant list holds it (then, when no platform layer offers it,
// the call fails with "not supported on this platform"); anything else is refused and nothing runs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/bridge/args.h"
#include "lib/bridge/failure.h"
#include "lib/bridge/grants.h"
#include "lib/bridge/worker_pool.h"

namespace vesmaro::bridge {

using Json = nlohmann::json;

struct Outcome {
  bool ok = false;
  Json value;  // the result when ok, else the rejection value
  static Outcome success(Json v) { return {true, std::move(v)}; }
  static Outcome failure(Json v) { return {false, std::move(v)}; }
};

enum class Run { Main, Worker, Blocking };

class Bridge;
class Call;
struct Outlet;  // shared between the bridge and what outlives a call (replies, channels)

// Completes a call once, from any thread. Later completions are ignored.
class Reply {
 public:
  Reply() = default;
  void resolve(Json value) const { finish(Outcome::success(std::move(value))); }
  void reject(Json value) const { finish(Outcome::failure(std::move(value))); }
  void finish(Outcome outcome) const;

 private:
  friend class Bridge;
  struct State;
  std::shared_ptr<State> state_;
};

// A channel object passed by a page inside the arguments. Sending is safe from any thread; messages for a
// page that has since reloaded are dropped.
class Channel {
 public:
  Channel() = default;
  std::uint64_t id() const { return id_; }
  void send(Json message) const;

 private:
  friend class Call;
  std::shared_ptr<Outlet> outlet_;
  std::uint64_t id_ = 0;
  std::uint64_t page_ = 0;
};

using Handler = std::function<Json(Call&)>;
using DeferredHandler = std::function<void(Call&, Reply)>;

// One invocation as seen by a command body.
class Call {
 public:
  Call(Bridge& bridge, std::string command, Json args, std::uint64_t page)
      : bridge_(bridge), command_(std::move(command)), args_(std::move(args)), page_(page) {}

  const std::string& command() const { return command_; }
  const Json& args() const { return args_; }
  Bridge& bridge() const { return bridge_; }

  // Required argument of type T; a missing or mistyped value throws ArgumentError.
  template <class T>
  T arg(std::string_view key) const {
    return args::required<T>(args_, command_, key);
  }
  // Optional argument: missing or null gives std::nullopt; a value of another type throws ArgumentError.
  template <class T>
  std::optional<T> optional_arg(std::string_view key) const {
    return args::optional<T>(args_, command_, key);
  }
  // A channel object passed under `key`.
  Channel channel(std::string_view key) const;

 private:
  Bridge& bridge_;
  std::string command_;
  Json args_;
  std::uint64_t page_;
};

struct Settings {
  GrantList grants;                       // of the window that calls
  std::set<std::string> allowed_origins;  // e.g. "vesmaro-app://localhost"
  std::size_t max_message_bytes = 256u << 20;
  unsigned workers = 4;            // Run::Worker
  unsigned blocking_workers = 64;  // Run::Blocking, at the most at once
  // Messages must carry this token (the page script sends it); empty: not checked.
  std::string page_token;
};

class Bridge {
 public:
  // Runs a task on the main thread (from any thread). Provided by the platform layer.
  using Post = std::function<void(std::function<void()>)>;
  // Evaluates a script in the window's page (main thread). Provided by the platform layer.
  using Evaluate = std::function<void(const std::string& script)>;
  using ReplyFn = std::function<void(const Outcome&)>;

  Bridge(Settings settings, Post post);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  void command(std::string name, Run run, Handler body);
  void command_deferred(std::string name, DeferredHandler body);
  void facility(std::string facility, std::string op, Run run, Handler body);
  void facility_deferred(std::string facility, std::string op, DeferredHandler body);
  bool has(const std::string& name) const { return entries_.count(name) != 0; }

  // Main thread. `message` is the JSON text {"command": text, "args": object}.
  void handle(std::string_view message, std::string_view origin, ReplyFn reply);
  // Main thread: the window started a new document; listeners and channels of the old one are gone.
  void page_started();
  // Main thread: `hook` runs (on the main thread) whenever a new document starts.
  void on_page_started(std::function<void()> hook) { page_hooks_.push_back(std::move(hook)); }
  void set_evaluate(Evaluate evaluate) { evaluate_ = std::move(evaluate); }

  // Any thread.
  void emit(std::string event, Json payload);
  // Like emit, but while no page listens to `event` the payload waits (the newest kHeldPayloads of each
  // event) and goes to the first page that listens, also across a reload.
  void emit_when_listened(std::string event, Json payload);
  void post(std::function<void()> task) { post_(std::move(task)); }

  std::uint64_t page() const { return page_; }
  bool has_listener(const std::string& event) const;
  // Any thread: calls of `command` on either pool whose answer has not reached the page's reply yet
  // (queued, running, or on their way back to the main thread).
  std::size_t calls_in_flight(std::string_view command) const;
  const Settings& settings() const { return settings_; }

 private:
  struct Entry {
    bool deferred = false;
    Run run = Run::Main;
    Handler body;
    DeferredHandler deferred_body;
  };
  void add(std::string name, Entry entry);
  void register_event_operations();
  void deliver_event(const std::string& event, const Json& payload);
  void deliver_channel(std::uint64_t page, std::uint64_t channel, const Json& message);
  friend class Channel;
  friend class Call;
  friend struct Outlet;

  Settings settings_;
  Post post_;
  Evaluate evaluate_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::map<std::string, std::set<std::uint64_t>> listeners_;  // event -> listener ids (main thread)
  std::map<std::string, std::deque<Json>> held_;              // event -> payloads nobody listened to yet
  std::vector<std::function<void()>> page_hooks_;
  std::uint64_t page_ = 1;

  mutable std::mutex in_flight_mutex_;
  std::map<std::string, std::size_t, std::less<>> in_flight_;  // pool calls per command (under in_flight_mutex_)
  std::shared_ptr<Outlet> outlet_;
  WorkerPool workers_;
  WorkerPool blocking_;

 public:
  static constexpr std::size_t kHeldPayloads = 32;
};

// Page-side scripts: delivery of an event or a channel message to the injected bridge object.
std::string event_script(const std::string& event, const Json& payload);
std::string channel_script(std::uint64_t channel, const Json& message);

}  // namespace vesmaro::bridge
