/*
 * Carries calls from a page to registered handlers, and answers, events and channel messages back
 * to it. A message is checked step by step, matched to an entry and run either at once or on a
 * worker pool; deferred bodies answer later through a Reply. Results from the pools and everything
 * sent to the page go through the post function. Tasks that may outlive the bridge hold the shared
 * Outlet and test `alive` before touching the bridge.
 */
#include "lib/bridge/bridge.h"

#include <cctype>

namespace vesmaro::bridge {

// Shared by the bridge, replies, channels and posted tasks, so it can outlive the bridge. `bridge`
// may be followed only after `alive` has been tested, and that test is enough only if posted tasks
// and the bridge's destructor run on the same thread.
struct Outlet {
  Bridge::Post post;
  std::atomic<bool> alive{true};
  Bridge* bridge = nullptr;
};

// Copies of a Reply share one state. If none of them calls `finish`, the page gets no answer, so a
// deferred body must finish on every path that does not throw.
struct Reply::State {
  std::atomic<bool> done{false};
  std::shared_ptr<Outlet> outlet;
  Bridge::ReplyFn fn;
};

namespace {

constexpr int kMaxDepth = 64;
constexpr const char* kChannelKey = "__vesmaroChannel";

// Compact output without ASCII escaping. The replace handler turns invalid UTF-8 into the
// replacement character, where the default handler would throw.
std::string dump_js(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Nesting depth of a JSON text, counted before parsing so that a hostile document cannot exhaust the stack
// of anything that walks the parsed value recursively.
int nesting_depth(std::string_view text) {
  // {"a":[1]} gives 2, since the outer object is level 1. Brackets inside strings are skipped, and
  // `escaped` keeps \" from ending a string early. Unbalanced text is left for the parser to
  // reject.
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

bool valid_event_name(const std::string& name) {
  if (name.empty() || name.size() > 256) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_' && c != '.') return false;
  }
  return true;
}

// Turns whatever the body throws into a failure outcome. ArgumentError must be caught before
// std::exception, its base, or its ready-made text would gain the "failed" prefix. A Failure's
// value is passed on as it is.
Outcome run_body(const std::function<Json()>& body, const std::string& command) {
  try {
    return Outcome::success(body());
  } catch (const ArgumentError& e) {
    return Outcome::failure(e.what());
  } catch (const Failure& f) {
    return Outcome::failure(f.value);
  } catch (const std::exception& e) {
    return Outcome::failure("`" + command + "` failed: " + e.what());
  } catch (...) {
    return Outcome::failure("`" + command + "` failed");
  }
}

}  // namespace

void Reply::finish(Outcome outcome) const {
  // The atomic exchange lets only the first caller through, even when copies finish on different
  // threads; later outcomes are dropped.
  if (!state_ || state_->done.exchange(true)) return;
  auto fn = state_->fn;
  state_->outlet->post([fn, outcome = std::move(outcome)] { fn(outcome); });
}

// Captures the page number the channel was made for, so a message can be dropped if another page
// has started by the time the task runs.
void Channel::send(Json message) const {
  if (!outlet_) return;
  auto outlet = outlet_;
  auto page = page_, id = id_;
  outlet->post([outlet, page, id, message = std::move(message)] {
    if (outlet->alive) outlet->bridge->deliver_channel(page, id, message);
  });
}

Channel Call::channel(std::string_view key) const {
  const Json* v = args::find(args_, key);
  std::int64_t id = 0;
  // Accepts exactly {"__vesmaroChannel": 7} with a positive id and no other key. The checks must
  // stay in this order, because indexing a const object by an absent key is undefined. An explicit
  // null is reported as missing.
  bool ok = v && v->is_object() && v->size() == 1 && v->contains(kChannelKey) &&
            args::Reader<std::int64_t>::read((*v)[kChannelKey], id) && id > 0;
  if (!ok) args::fail(command_, key, "a channel", v && !v->is_null() ? v : nullptr);
  Channel ch;
  ch.outlet_ = bridge_.outlet_;
  ch.id_ = static_cast<std::uint64_t>(id);
  ch.page_ = page_;
  return ch;
}

Bridge::Bridge(Settings settings, Post post)
    : settings_(std::move(settings)),
      post_(std::move(post)),
      outlet_(std::make_shared<Outlet>()),
      workers_(settings_.workers),
      blocking_(settings_.blocking_workers, std::chrono::seconds(30)) {
  // The pools were sized from `settings_`, not from the moved-from parameter, so `settings_` has
  // to be declared before them in the class.
  outlet_->post = post_;
  outlet_->bridge = this;
  register_event_operations();
}

// The pools (members) finish their jobs and join after this; answers for pages are no longer delivered.
Bridge::~Bridge() { outlet_->alive = false; }

// Registering a name again replaces the earlier entry.
void Bridge::add(std::string name, Entry entry) { entries_[std::move(name)] = std::move(entry); }

void Bridge::command(std::string name, Run run, Handler body) {
  add(std::move(name), Entry{false, run, std::move(body), {}});
}
void Bridge::command_deferred(std::string name, DeferredHandler body) {
  add(std::move(name), Entry{true, Run::Main, {}, std::move(body)});
}
// Facility "event" with operation "listen" is stored as "plugin:event|listen", the full name a
// page has to send as `command`.
void Bridge::facility(std::string facility, std::string op, Run run, Handler body) {
  command("plugin:" + facility + "|" + op, run, std::move(body));
}
void Bridge::facility_deferred(std::string facility, std::string op, DeferredHandler body) {
  command_deferred("plugin:" + facility + "|" + op, std::move(body));
}

// The origin, size and nesting tests come before parsing, so a refused message costs no JSON tree.
// Each refusal is answered directly through `reply`, exactly once, and ends the call.
void Bridge::handle(std::string_view message, std::string_view origin, ReplyFn reply) {
  auto refuse = [&](std::string text) { reply(Outcome::failure(std::move(text))); };
  if (!settings_.allowed_origins.count(std::string(origin))) {
    return refuse("the bridge answers only the app's own pages, not `" + std::string(origin) + "`");
  }
  if (message.size() > settings_.max_message_bytes) {
    return refuse("bridge message too large: " + std::to_string(message.size()) + " bytes (limit " +
                  std::to_string(settings_.max_message_bytes) + ")");
  }
  if (nesting_depth(message) > kMaxDepth) {
    return refuse("malformed bridge message: nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
  Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded()) return refuse("malformed bridge message: not valid JSON");
  if (!parsed.is_object()) return refuse("malformed bridge message: expected an object with `command` and `args`");
  if (!settings_.page_token.empty()) {
    auto token = parsed.find("token");
    if (token == parsed.end() || !token->is_string() || token->get_ref<const std::string&>() != settings_.page_token) {
      return refuse("the bridge answers only the main frame of the app's own pages");
    }
  }
  auto cmd = parsed.find("command");
  if (cmd == parsed.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return refuse("malformed bridge message: `command` must be a non-empty string");
  }
  std::string name = cmd->get<std::string>();
  // Missing or null `args` become an empty object, so handlers can always look keys up.
  Json call_args = Json::object();
  if (auto a = parsed.find("args"); a != parsed.end() && !a->is_null()) {
    if (!a->is_object()) return refuse("malformed bridge message: `args` of `" + name + "` must be an object");
    call_args = std::move(*a);
  }

  // Grants are tested before the lookup, so an operation without a grant is refused as such
  // whether or not it is registered.
  if (parse_facility_call(name)) {
    std::string refusal = check_facility_grant(name, settings_.grants);
    if (!refusal.empty()) return refuse(std::move(refusal));
  }
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    if (parse_facility_call(name)) return refuse("`" + name + "` is not supported on this platform");
    return refuse("unknown command `" + name + "`");
  }
  const Entry& entry = it->second;

  if (entry.deferred) {
    Reply r;
    r.state_ = std::make_shared<Reply::State>();
    r.state_->outlet = outlet_;
    r.state_->fn = std::move(reply);
    // This Call lives on the stack and ends with `handle`, so a deferred body must copy what it
    // needs later and may keep only the Reply. A normal return sends nothing here. If the body
    // finishes and then throws, the second outcome is ignored.
    Call call(*this, name, std::move(call_args), page_);
    Outcome early = run_body(
        [&] {
          entry.deferred_body(call, r);
          return Json();
        },
        name);
    if (!early.ok) r.finish(std::move(early));  // the body threw before completing
    return;
  }
  if (entry.run == Run::Main) {
    Call call(*this, name, std::move(call_args), page_);
    return reply(run_body([&] { return entry.body(call); }, name));
  }
  // The job runs after `handle` may have returned, so it owns the call through a shared pointer
  // and works on its own copy of the body instead of a reference into `entries_`.
  auto call = std::make_shared<Call>(*this, name, std::move(call_args), page_);
  auto body = entry.body;
  auto outlet = outlet_;
  {
    // Counted before the job is queued, so a quick job cannot lower the count before it was
    // raised.
    std::lock_guard lock(in_flight_mutex_);
    ++in_flight_[name];
  }
  // The count drops once the answer has been handed to the reply on the main thread; an answer that can no
  // longer be delivered (the bridge is gone) drops it too.
  auto done = std::shared_ptr<void>(nullptr, [this, outlet, name](void*) {
    // The pointer itself is null; it exists for this deleter, which shared_ptr runs when the last
    // copy goes, even for null. `alive` is tested first because `this` cannot be used once the
    // bridge is gone. At zero the name is erased.
    if (!outlet->alive) return;
    std::lock_guard lock(in_flight_mutex_);
    if (auto it = in_flight_.find(name); it != in_flight_.end() && it->second > 0 && --it->second == 0) {
      in_flight_.erase(it);
    }
  });
  (entry.run == Run::Blocking ? blocking_ : workers_)
      .run([call, body, outlet, done, reply = std::move(reply)]() mutable {
        Outcome outcome = run_body([&] { return body(*call); }, call->command());
        outlet->post([reply, done = std::move(done), outcome = std::move(outcome)]() mutable {
          reply(outcome);
          // Released after the reply, so the call still counts as in flight while its answer is
          // being handed over.
          done.reset();
        });
      });
}

// Covers calls given to the two pools only. Main and deferred calls are never counted.
std::size_t Bridge::calls_in_flight(std::string_view command) const {
  std::lock_guard lock(in_flight_mutex_);
  auto it = in_flight_.find(command);
  return it == in_flight_.end() ? 0 : it->second;
}

void Bridge::page_started() {
  // A new number makes channels of earlier pages stale. Listeners go with the old page, but held
  // payloads stay and can reach a listener of the new one. Hooks run last and see the new state.
  ++page_;
  listeners_.clear();
  for (const auto& hook : page_hooks_) hook();
}

bool Bridge::has_listener(const std::string& event) const {
  auto it = listeners_.find(event);
  return it != listeners_.end() && !it->second.empty();
}

// Whether anyone listens is decided when the posted task runs, not at this call. Without a
// listener at that point the payload is dropped.
void Bridge::emit(std::string event, Json payload) {
  auto outlet = outlet_;
  post_([outlet, event = std::move(event), payload = std::move(payload)] {
    if (outlet->alive) outlet->bridge->deliver_event(event, payload);
  });
}

void Bridge::emit_when_listened(std::string event, Json payload) {
  auto outlet = outlet_;
  post_([outlet, event = std::move(event), payload = std::move(payload)] {
    if (!outlet->alive) return;
    Bridge& bridge = *outlet->bridge;
    if (bridge.has_listener(event)) return bridge.deliver_event(event, payload);
    // Held payloads are kept per event in order of arrival. Beyond kHeldPayloads the oldest is
    // dropped, so a late listener gets the most recent ones.
    auto& held = bridge.held_[event];
    held.push_back(payload);
    if (held.size() > kHeldPayloads) held.pop_front();
  });
}

void Bridge::deliver_event(const std::string& event, const Json& payload) {
  if (evaluate_ && has_listener(event)) evaluate_(event_script(event, payload));
}

// A channel made on page 3 is silent once `page_` is 4, so a new page never receives messages
// meant for an id of the old one.
void Bridge::deliver_channel(std::uint64_t page, std::uint64_t channel, const Json& message) {
  if (evaluate_ && page == page_) evaluate_(channel_script(channel, message));
}

void Bridge::register_event_operations() {
  auto event_name = [](Call& call) {
    auto name = call.arg<std::string>("event");
    if (!valid_event_name(name)) {
      throw ArgumentError("invalid argument `event` of `" + call.command() +
                          "`: event names use letters, digits and - / : _ . only");
    }
    return name;
  };
  facility("event", "listen", Run::Main, [this, event_name](Call& call) -> Json {
    auto name = event_name(call);
    // The page picks the id, and the answer returns it as the `eventId` for unlisten. Both
    // operations cast it to unsigned in the same way, so they agree on any value.
    auto id = call.arg<std::int64_t>("handler");
    listeners_[name].insert(static_cast<std::uint64_t>(id));
    // Payloads that waited for a listener follow the answer to this call.
    if (auto held = held_.extract(name)) {
      // The queue has already been taken out of `held_`, so a second listener does not receive the
      // same payloads again.
      auto outlet = outlet_;
      post_([outlet, name, payloads = std::move(held.mapped())] {
        if (!outlet->alive) return;
        for (const auto& payload : payloads) outlet->bridge->deliver_event(name, payload);
      });
    }
    return id;
  });
  facility("event", "unlisten", Run::Main, [this, event_name](Call& call) -> Json {
    auto name = event_name(call);
    auto id = call.arg<std::int64_t>("eventId");
    // An unknown event or id is no error. Erasing an emptied set keeps the map free of names
    // nobody listens to.
    if (auto it = listeners_.find(name); it != listeners_.end()) {
      it->second.erase(static_cast<std::uint64_t>(id));
      if (it->second.empty()) listeners_.erase(it);
    }
    return nullptr;
  });
  facility("event", "emit", Run::Main, [this, event_name](Call& call) -> Json {
    auto name = event_name(call);
    emit(name, call.optional_arg<Json>("payload").value_or(nullptr));
    return nullptr;
  });
  facility("event", "emit_to", Run::Main, [this, event_name](Call& call) -> Json {
    auto target = call.arg<Json>("target");
    auto name = event_name(call);
    auto payload = call.optional_arg<Json>("payload").value_or(nullptr);
    std::string label;
    if (target.is_string()) label = target.get<std::string>();
    else if (target.is_object() && target.contains("label") && target["label"].is_string())
      label = target["label"].get<std::string>();
    else args::fail(call.command(), "target", "a window label or {label}", &target);
    if (label == "main") emit(name, std::move(payload));  // the only window; other targets have no listeners
    return nullptr;
  });
}

// The leading && makes the script do nothing on a page without the bridge object. Event "a:b" with
// payload {"n":1} becomes the call __deliverEvent("a:b",{"n":1}); the JSON dump supplies the
// quotes and escapes.
std::string event_script(const std::string& event, const Json& payload) {
  return "window.__VESMARO_BRIDGE__&&window.__VESMARO_BRIDGE__.__deliverEvent(" + dump_js(event) + "," +
         dump_js(payload) + ");";
}

std::string channel_script(std::uint64_t channel, const Json& message) {
  return "window.__VESMARO_BRIDGE__&&window.__VESMARO_BRIDGE__.__deliverChannel(" + std::to_string(channel) + "," +
         dump_js(message) + ");";
}

}  // namespace vesmaro::bridge
