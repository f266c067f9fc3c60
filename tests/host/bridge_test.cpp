/*
 * Drives the Bridge from JSON text on one side to an Outcome or a page script on the other, and
 * tests its worker pool and script builders directly. A message passes the size, format, origin
 * and grant checks before a handler runs on the main thread, a worker or a thread of its own
 * choosing. Worker answers and scripts come back through FakeMainLoop, so a test has to run the
 * loop before it looks at them. page_started() stands for a new document and cuts off the
 * listeners and channels of the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bridge_support.h"
#include "lib/bridge/bridge.h"
#include "lib/bridge/page_script.h"

using namespace vesmaro::bridge;

namespace {

// The one origin the fixture allows. It is compared as a whole, so even the same text with a
// trailing slash is refused.
constexpr const char* kOrigin = "vesmaro-app://localhost";

// A bridge with the main window's grants, a hand-run main loop and a list of the scripts it wanted
// evaluated. The bridge's lambdas hold `this`, so a fixture has to stay where it was built; the
// mutex inside FakeMainLoop already rules out copies and moves.
struct Fixture {
  // Declared before the bridge so that it is destroyed after it, because the bridge's post
  // function refers to this loop.
  FakeMainLoop loop;
  std::unique_ptr<Bridge> bridge;
  std::vector<std::string> scripts;

  // The default limit is 1 << 20, or 1048576 bytes, well above what the ordinary tests send. The
  // test for oversized messages passes a smaller one.
  explicit Fixture(std::size_t max_bytes = 1 << 20) {
    Settings s;
    s.grants = main_window_grants();
    s.allowed_origins = {kOrigin};
    s.max_message_bytes = max_bytes;
    // Kept small so that a test can occupy more threads than the pool has with just a few calls.
    s.workers = 2;
    bridge = std::make_unique<Bridge>(s, [this](std::function<void()> t) { loop.post(std::move(t)); });
    bridge->set_evaluate([this](const std::string& script) { scripts.push_back(script); });
  }

  // Sends a call and waits (running the fake main loop) for its answer.
  Outcome call(const std::string& message, const std::string& origin = kOrigin) {
    // The optional separates "no answer yet" from an answer whose value is null, and lets the
    // callback notice a second answer while this call is waiting.
    std::optional<Outcome> got;
    bridge->handle(message, origin, [&](const Outcome& o) {
      EXPECT_FALSE(got) << "answered twice";
      got = o;
    });
    // If the handler answered inside handle(), the condition already holds and no task is run. The
    // same helper therefore serves main-thread, worker and deferred commands.
    EXPECT_TRUE(loop.run_until([&] { return got.has_value(); })) << "no answer to " << message;
    return got.value_or(Outcome::failure("no answer"));
  }
  Outcome invoke(const std::string& command, const Json& args = Json::object()) {
    return call(Json{{"command", command}, {"args", args}}.dump());
  }
};

// Returns a string value without JSON quotes and dumps anything else, so that tests can search
// errors of either shape for a substring.
std::string text(const Outcome& o) { return o.value.is_string() ? o.value.get<std::string>() : o.value.dump(); }

}  // namespace

// Registration and grant are separate conditions, and a call needs both. A refusal must also say
// which check stopped it.
TEST(Bridge, CallCheckDecidesWhatRuns) {
  Fixture f;
  std::vector<std::string> ran;
  auto record = [&](Call& c) -> Json {
    ran.push_back(c.command());
    return "done";
  };
  f.bridge->command("sync_tray_menu_state", Run::Main, record);
  f.bridge->facility("window", "minimize", Run::Main, record);
  f.bridge->facility("window", "hide", Run::Main, record);  // offered by the platform but not granted
  f.bridge->facility("global-shortcut", "register", Run::Main, record);

  struct Case {
    const char* command;
    bool ok;
    const char* contains;
  };
  // `hide` has a handler but no grant, so the error names window:hide. `cursor_position` gets past
  // the grants and fails for lack of a handler. "plugin:window" without an operation after a bar
  // is treated as an unknown command, not as a window call.
  const Case cases[] = {
      {"sync_tray_menu_state", true, "done"},
      {"plugin:window|minimize", true, "done"},
      {"plugin:global-shortcut|register", true, "done"},
      {"plugin:window|hide", false, "window:hide"},
      {"plugin:window|maximize", false, "window:maximize"},
      {"plugin:nope|thing", false, "nope:thing"},
      {"plugin:window|cursor_position", false, "not supported on this platform"},
      {"upload_presigned_post", false, "unknown command"},
      {"plugin:window", false, "unknown command"},
  };
  for (const auto& c : cases) {
    ran.clear();
    Outcome o = f.invoke(c.command);
    EXPECT_EQ(o.ok, c.ok) << c.command << ": " << text(o);
    EXPECT_NE(text(o).find(c.contains), std::string::npos) << c.command << ": " << text(o);
    // A permitted call runs its handler exactly once, and a refused one must not reach it at all.
    EXPECT_EQ(ran.size(), c.ok ? 1u : 0u) << c.command;
  }
}

TEST(Bridge, MalformedMessagesAreRefusedWithoutRunningAnything) {
  // At 4096 bytes the row with a 5000-character argument is too large, while the others stay below
  // the limit and reach the later checks.
  Fixture f(4096);
  int runs = 0;
  f.bridge->command("cmd", Run::Main, [&](Call&) -> Json {
    ++runs;
    return nullptr;
  });
  struct Case {
    std::string message;
    const char* contains;
  };
  // The last row has 200 opening and 200 closing brackets. That is only 400 bytes, so it is the
  // nesting limit and not the size limit that refuses it.
  const Case cases[] = {
      {"", "not valid JSON"},
      {"{", "not valid JSON"},
      {"\"cmd\"", "expected an object"},
      {"[1,2]", "expected an object"},
      {"42", "expected an object"},
      {"{}", "`command`"},
      {R"({"command":7})", "`command`"},
      {R"({"command":""})", "`command`"},
      {R"({"command":"cmd","args":[1]})", "must be an object"},
      {R"({"command":"cmd","args":"x"})", "must be an object"},
      {R"({"command":"cmd","args":{"a":")" + std::string(5000, 'x') + "\"}}", "too large"},
      {std::string(200, '[') + std::string(200, ']'), "nested deeper"},
  };
  for (const auto& c : cases) {
    // A refusal still has to be answered, since call() fails the test when no outcome arrives.
    Outcome o = f.call(c.message);
    EXPECT_FALSE(o.ok) << c.message.substr(0, 40);
    EXPECT_NE(text(o).find(c.contains), std::string::npos) << c.message.substr(0, 40) << " -> " << text(o);
  }
  EXPECT_EQ(runs, 0);
  // Absent or null args count as an empty object.
  EXPECT_TRUE(f.call(R"({"command":"cmd"})").ok);
  EXPECT_TRUE(f.call(R"({"command":"cmd","args":null})").ok);
  EXPECT_EQ(runs, 2);
}

// The origin is checked for a command that needs no arguments and would otherwise succeed, so
// nothing else can explain the refusals.
TEST(Bridge, OnlyTheAppOriginIsAnswered) {
  Fixture f;
  int runs = 0;
  f.bridge->command("cmd", Run::Main, [&](Call&) -> Json { return ++runs; });
  // Includes an empty origin and "null", which is how browsers write an opaque origin, besides
  // another host under the app's own scheme.
  for (const char* origin : {"https://evil.example", "vesmaro-app://other", "", "null", "vesmaro-app://localhost/"}) {
    Outcome o = f.call(R"({"command":"cmd"})", origin);
    EXPECT_FALSE(o.ok) << origin;
  }
  EXPECT_EQ(runs, 0);
  // Shows that the command does work from the right origin, so the zero above comes from the
  // origin check.
  EXPECT_TRUE(f.call(R"({"command":"cmd"})").ok);
}

TEST(Bridge, ArgumentErrorsStopTheCommandBeforeItsEffects) {
  Fixture f;
  std::vector<std::string> effects;
  f.bridge->command("open_external_url", Run::Worker, [&](Call& c) -> Json {
    // Reading the argument throws when it is missing, null or of the wrong type. It has to come
    // before the effect below, or a bad call would leave an entry behind.
    auto url = c.arg<std::string>("url");
    effects.push_back(url);
    return nullptr;
  });
  struct Case {
    Json args;
    bool ok;
  };
  const Case cases[] = {
      {Json::object(), false},
      {{{"url", 5}}, false},
      {{{"url", nullptr}}, false},
      {{{"url", "https://a.example/"}}, true},
  };
  for (const auto& c : cases) {
    Outcome o = f.invoke("open_external_url", c.args);
    EXPECT_EQ(o.ok, c.ok) << c.args.dump() << " -> " << text(o);
    if (!c.ok) EXPECT_NE(text(o).find("`url`"), std::string::npos) << text(o);
  }
  EXPECT_EQ(effects, std::vector<std::string>{"https://a.example/"});
}

// The value inside a Failure reaches the page unchanged, whether it is a string or an object.
// Another exception is turned into a failure whose text contains its what().
TEST(Bridge, FailuresCarryTheCommandsOwnValue) {
  Fixture f;
  f.bridge->command("turkish", Run::Worker, [](Call&) -> Json { throw Failure("Dosya yüklenemedi."); });
  f.bridge->command("structured", Run::Main, [](Call&) -> Json { throw Failure(Json{{"code", 3}}); });
  f.bridge->command("crash", Run::Worker, [](Call&) -> Json { throw std::runtime_error("boom"); });
  Outcome a = f.invoke("turkish");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "Dosya yüklenemedi.");
  Outcome b = f.invoke("structured");
  EXPECT_EQ(b.value, (Json{{"code", 3}}));
  Outcome c = f.invoke("crash");
  EXPECT_FALSE(c.ok);
  EXPECT_NE(text(c).find("boom"), std::string::npos);
}

TEST(Bridge, WorkerCommandsRunOffTheMainThreadAndAnswerOnIt) {
  Fixture f;
  auto main_thread = std::this_thread::get_id();
  // Atomic because the worker writes it while this thread reads it later.
  std::atomic<bool> off_main{false};
  f.bridge->command("work", Run::Worker, [&](Call& c) -> Json {
    off_main = std::this_thread::get_id() != main_thread;
    return c.arg<std::int64_t>("n") * 2;
  });
  std::optional<Outcome> got;
  std::thread::id answered_on;
  f.bridge->handle(R"({"command":"work","args":{"n":21}})", kOrigin, [&](const Outcome& o) {
    got = o;
    answered_on = std::this_thread::get_id();
  });
  // This does not depend on timing: even if the worker has already finished, its answer waits as a
  // posted task until the loop runs.
  EXPECT_FALSE(got) << "a worker command answered before the main loop ran";
  ASSERT_TRUE(f.loop.run_until([&] { return got.has_value(); }));
  EXPECT_TRUE(off_main);
  EXPECT_EQ(answered_on, main_thread);
  // 21 from the message, doubled by the handler, gives 42.
  EXPECT_EQ(got->value, 42);
}

TEST(Bridge, DeferredCommandsCompleteOnceFromAnyThread) {
  Fixture f;
  // Kept outside the handler so the threads can be joined; destroying a std::thread that is still
  // joinable ends the process.
  std::vector<std::thread> threads;
  f.bridge->command_deferred("later", [&](Call&, Reply reply) {
    // The thread takes its own copy of the reply, because the handler returns before the answer is
    // given. Both calls go to the same pending command, and only the first may count.
    threads.emplace_back([reply] {
      reply.resolve("first");
      reply.reject("second");
    });
  });
  // Throws before it uses its reply. The caller must still get a failure and not wait forever.
  f.bridge->command_deferred("throws", [](Call& c, Reply) { c.arg<bool>("flag"); });
  int answers = 0;
  std::optional<Outcome> got;
  f.bridge->handle(R"({"command":"later"})", kOrigin, [&](const Outcome& o) {
    ++answers;
    got = o;
  });
  ASSERT_TRUE(f.loop.run_until([&] { return got.has_value(); }));
  // The order matters for the count. Joining makes sure that the second answer has been attempted,
  // and running the pending tasks then delivers anything it posted; only after both does a count
  // of 1 prove that it was ignored.
  for (auto& t : threads) t.join();
  f.loop.run_pending();
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(got->value, "first");
  Outcome thrown = f.invoke("throws");
  EXPECT_FALSE(thrown.ok);
  EXPECT_NE(text(thrown).find("`flag`"), std::string::npos);
}

// Follows one event through listen, delivery, unlisten and reload, counting the scripts after each
// step.
TEST(Bridge, EventsReachOnlyListenedEventsAndStopAfterUnlistenOrReload) {
  Fixture f;
  EXPECT_TRUE(f.invoke("plugin:event|listen", {{"event", "vesmaro://tray-action"}, {"handler", 7}}).ok);
  f.bridge->emit("vesmaro://tray-action", {{"kind", "logout"}});
  f.bridge->emit("vesmaro://updater-progress", 5);  // nobody listens
  f.loop.run_pending();
  ASSERT_EQ(f.scripts.size(), 1u);
  EXPECT_NE(f.scripts[0].find("__deliverEvent(\"vesmaro://tray-action\",{\"kind\":\"logout\"})"), std::string::npos)
      << f.scripts[0];

  // The page emits to itself through the facility.
  EXPECT_TRUE(f.invoke("plugin:event|emit", {{"event", "vesmaro://tray-action"}, {"payload", 1}}).ok);
  EXPECT_TRUE(f.invoke("plugin:event|emit_to", {{"target", "main"}, {"event", "vesmaro://tray-action"}}).ok);
  EXPECT_TRUE(f.invoke("plugin:event|emit_to", {{"target", "other"}, {"event", "vesmaro://tray-action"}}).ok);
  f.loop.run_pending();
  // One script from before, one from `emit` and one from `emit_to` main make three. The call aimed
  // at "other" succeeds but delivers nothing, and a missing payload does not stop delivery.
  EXPECT_EQ(f.scripts.size(), 3u);

  // The eventId is the handler number given to listen, here 7.
  EXPECT_TRUE(f.invoke("plugin:event|unlisten", {{"event", "vesmaro://tray-action"}, {"eventId", 7}}).ok);
  f.bridge->emit("vesmaro://tray-action", nullptr);
  f.loop.run_pending();
  EXPECT_EQ(f.scripts.size(), 3u);

  EXPECT_TRUE(f.invoke("plugin:event|listen", {{"event", "x"}, {"handler", 1}}).ok);
  // No unlisten is sent for "x"; the new document alone has to end the subscription.
  f.bridge->page_started();
  f.bridge->emit("x", nullptr);
  f.loop.run_pending();
  EXPECT_EQ(f.scripts.size(), 3u) << "listeners of a previous page still received events";

  // Event names end up inside script text, so a name that is empty or holds spaces, quotes or
  // non-ASCII letters is refused when the page tries to listen.
  for (const char* bad : {"", "a b", "x');alert(1);('", "ümlaut"}) {
    EXPECT_FALSE(f.invoke("plugin:event|listen", {{"event", bad}, {"handler", 1}}).ok) << bad;
  }
}

TEST(Bridge, ChannelsDeliverToTheirPageOnly) {
  Fixture f;
  // Outlives the command, so the test can send on the channel from another thread and after a
  // reload.
  std::optional<Channel> kept;
  f.bridge->command("subscribe", Run::Main, [&](Call& c) -> Json {
    kept = c.channel("onEvent");
    kept->send({{"state", "Pressed"}});
    return nullptr;
  });
  // The page passes a channel as an object with a numeric id. The 12 here has to come back as the
  // first argument of __deliverChannel.
  EXPECT_TRUE(f.invoke("subscribe", {{"onEvent", {{"__vesmaroChannel", 12}}}}).ok);
  f.loop.run_pending();
  ASSERT_EQ(f.scripts.size(), 1u);
  EXPECT_NE(f.scripts[0].find("__deliverChannel(12,{\"state\":\"Pressed\"})"), std::string::npos) << f.scripts[0];

  // Joined before the loop runs, since run_pending() returns as soon as the queue is empty and
  // could otherwise miss the message.
  std::thread([&] { kept->send("from a worker"); }).join();
  f.loop.run_pending();
  EXPECT_EQ(f.scripts.size(), 2u);

  // The kept channel still carries id 12 after this, but it belongs to the earlier document, so
  // its messages must be dropped.
  f.bridge->page_started();
  kept->send("stale");
  f.loop.run_pending();
  EXPECT_EQ(f.scripts.size(), 2u) << "a channel of a previous page received a message";

  // Refused are a bare number, an id given as a string, a negative id and an object without the
  // key.
  for (Json bad : {Json(12), Json{{"__vesmaroChannel", "12"}}, Json{{"__vesmaroChannel", -1}}, Json::object()}) {
    Outcome o = f.invoke("subscribe", {{"onEvent", bad}});
    EXPECT_FALSE(o.ok) << bad.dump();
    EXPECT_NE(text(o).find("a channel"), std::string::npos) << text(o);
  }
}

TEST(Bridge, ScriptsEscapeWhatTheyCarry) {
  // The payload tries to close its string and start a new statement. The quote must come out with
  // a backslash before it, so that the rest stays data.
  std::string script = event_script("e", "\");alert(1);//</script>\u2028");
  // The payload stays inside one JSON string literal.
  EXPECT_NE(script.find(R"("\");alert(1);//</script>)"), std::string::npos) << script;
  // These two bytes are not valid UTF-8, on which the JSON library's dump() throws by default. A
  // script must be produced all the same.
  std::string invalid = event_script("e", std::string("\xff\xfe", 2));
  EXPECT_NE(invalid.find("__deliverEvent"), std::string::npos);
}

// Blocking commands must not take threads from the pool that serves Worker commands, or a few open
// dialogs would hold up every short call.
TEST(Bridge, ShortCallsAnswerWhileEveryWorkerThreadWouldBeBusyWithLongOnes) {
  Fixture f;  // two worker threads
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  std::atomic<int> waiting{0};
  f.bridge->command("long", Run::Blocking, [&](Call&) -> Json {
    ++waiting;
    std::unique_lock lock(mutex);
    // The predicate covers a wake-up without cause and the case where `released` was set before
    // this thread began to wait.
    released_cv.wait(lock, [&] { return released; });
    return "long done";
  });
  f.bridge->command("short", Run::Worker, [](Call&) -> Json { return "short done"; });

  // Four long calls open (a save dialog, two uploads, a keyring prompt), more than the worker pool has.
  std::vector<std::optional<Outcome>> long_answers(4);
  // The vector gets its full size beforehand and is not resized afterwards, because each callback
  // holds a reference to its element.
  for (auto& answer : long_answers) {
    f.bridge->handle(R"({"command":"long"})", kOrigin, [&answer](const Outcome& o) { answer = o; });
  }
  ASSERT_TRUE(f.loop.run_until([&] { return waiting == 4; })) << "the long calls did not all start";
  // All four long calls are still blocked here, twice as many as there are workers, so this answer
  // can only come if they run elsewhere.
  EXPECT_EQ(f.invoke("short").value, "short done");

  {
    // Set under the mutex, so a waiting thread cannot miss the change between testing the flag and
    // going to sleep.
    std::lock_guard lock(mutex);
    released = true;
  }
  released_cv.notify_all();
  ASSERT_TRUE(f.loop.run_until([&] {
    return std::all_of(long_answers.begin(), long_answers.end(), [](const auto& a) { return a.has_value(); });
  }));
  for (const auto& answer : long_answers) EXPECT_EQ(answer->value, "long done");
}

TEST(WorkerPool, GrowsForConcurrentJobsAndShrinksWhenIdle) {
  WorkerPool pool(8, std::chrono::milliseconds(50));
  std::atomic<int> running{0}, done{0};
  // Holds all five jobs inside the pool until the thread count has been read. Without it an early
  // job could finish and its thread be used again.
  std::atomic<bool> go{false};
  for (int i = 0; i < 5; ++i) {
    pool.run([&] {
      ++running;
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
  }
  // Polls for about two seconds at least and then goes on, so a pool that does not grow fails the
  // check below instead of hanging.
  for (int i = 0; i < 2000 && running < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(running, 5) << "jobs waited for each other";
  EXPECT_EQ(pool.threads(), 5u);
  go = true;
  // Waits for both conditions, because the threads stay for their idle time after the last job has
  // finished.
  for (int i = 0; i < 2000 && (done < 5 || pool.threads() > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done, 5);
  EXPECT_EQ(pool.threads(), 0u) << "idle threads stayed";
  pool.run([&] { ++done; });  // a pool that shrank to nothing starts again
  for (int i = 0; i < 2000 && done < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done, 6);
}

// emit_when_listened() keeps its payload until a page listens, while plain emit() drops it. This
// lets a link that arrives during startup survive until the page is ready.
TEST(Bridge, EventsWithoutAListenerWaitForTheFirstPageThatListens) {
  Fixture f;
  f.bridge->emit_when_listened("deep-link://new-url", Json::array({"vesmaro://invite/A"}));
  f.bridge->emit("deep-link://new-url", Json::array({"vesmaro://invite/lost"}));  // plain emit: dropped
  f.loop.run_pending();
  EXPECT_TRUE(f.scripts.empty());

  // The page reloads before it listens; the link still waits.
  f.bridge->page_started();
  f.bridge->emit_when_listened("deep-link://new-url", Json::array({"vesmaro://invite/B"}));
  f.loop.run_pending();
  ASSERT_TRUE(f.invoke("plugin:event|listen", {{"event", "deep-link://new-url"}, {"handler", 3}}).ok);
  f.loop.run_pending();
  // A and B arrive in the order they were sent, and the payload from the plain emit is not among
  // them.
  ASSERT_EQ(f.scripts.size(), 2u);
  EXPECT_NE(f.scripts[0].find(R"(["vesmaro://invite/A"])"), std::string::npos) << f.scripts[0];
  EXPECT_NE(f.scripts[1].find(R"(["vesmaro://invite/B"])"), std::string::npos) << f.scripts[1];

  // Delivered once: a second listener (or a later page) does not get them again; a listened event goes at once.
  ASSERT_TRUE(f.invoke("plugin:event|listen", {{"event", "deep-link://new-url"}, {"handler", 4}}).ok);
  f.bridge->emit_when_listened("deep-link://new-url", Json::array({"vesmaro://invite/C"}));
  f.loop.run_pending();
  // Two handlers now listen, yet C adds a single script: delivery is one script per event, not one
  // per handler.
  ASSERT_EQ(f.scripts.size(), 3u);
  EXPECT_NE(f.scripts[2].find("invite/C"), std::string::npos);

  // Only the newest payloads wait.
  f.bridge->page_started();
  // Sends five more than can be held, numbered from 0. The oldest five, 0 to 4, are pushed out, so
  // the first one delivered below is 5.
  for (std::size_t i = 0; i < Bridge::kHeldPayloads + 5; ++i) f.bridge->emit_when_listened("e", static_cast<int>(i));
  f.loop.run_pending();
  f.scripts.clear();
  ASSERT_TRUE(f.invoke("plugin:event|listen", {{"event", "e"}, {"handler", 1}}).ok);
  f.loop.run_pending();
  ASSERT_EQ(f.scripts.size(), Bridge::kHeldPayloads);
  EXPECT_NE(f.scripts.front().find("(\"e\",5)"), std::string::npos) << f.scripts.front();
}

// Builds its own bridge because the fixture sets no page token and its helpers send none.
TEST(Bridge, AnswersOnlyMessagesThatCarryThePageToken) {
  FakeMainLoop loop;
  Settings s;
  s.grants = main_window_grants();
  s.allowed_origins = {kOrigin};
  s.page_token = new_page_token();
  // Two tokens in a row must differ, so a token cannot simply be a constant.
  ASSERT_EQ(s.page_token.size(), 32u);
  EXPECT_NE(s.page_token, new_page_token());
  Bridge bridge(s, [&loop](std::function<void()> t) { loop.post(std::move(t)); });
  auto call = [&](const Json& message) {
    std::optional<Outcome> got;
    bridge.handle(message.dump(), kOrigin, [&](const Outcome& o) { got = o; });
    loop.run_until([&] { return got.has_value(); });
    return got.value_or(Outcome::failure("no answer"));
  };
  // `listen` is answered by the bridge itself, so no command has to be registered to see whether a
  // message was accepted.
  const Json listen_args = {{"event", "x"}, {"handler", 1}};
  EXPECT_TRUE(call({{"command", "plugin:event|listen"}, {"args", listen_args}, {"token", s.page_token}}).ok);
  // The null entry stands for a message without a token. The last one is the right token plus one
  // character, so comparing only the beginning would let it through.
  for (const Json& token : {Json(), Json("0123"), Json(42), Json(s.page_token + "x")}) {
    Json message = {{"command", "plugin:event|listen"}, {"args", listen_args}};
    if (!token.is_null()) message["token"] = token;
    Outcome o = call(message);
    EXPECT_FALSE(o.ok) << token.dump();
    EXPECT_NE(text(o).find("main frame"), std::string::npos) << text(o);
  }
  // The world script sends the token it was made with; the page's own script neither holds the token nor
  // reaches the message handler (it only posts window messages, checked to come from the same window).
  const std::string world = bridge_world_script(s.page_token);
  EXPECT_NE(world.find("var token = \"" + s.page_token + "\";"), std::string::npos);
  EXPECT_NE(world.find("token: token"), std::string::npos);
  EXPECT_NE(world.find("event.source !== window"), std::string::npos);
  const std::string page = bridge_script();
  // Looks for the token's value, the word itself and the name of the native message handler, so
  // the page's script may not even mention them.
  EXPECT_EQ(page.find(s.page_token), std::string::npos);
  EXPECT_EQ(page.find("token"), std::string::npos);
  EXPECT_EQ(page.find("messageHandlers"), std::string::npos);
}

// A hook stays registered after it has run: two new documents call it twice.
TEST(Bridge, PageStartHooksRunForEveryNewDocument) {
  Fixture f;
  int started = 0;
  f.bridge->on_page_started([&] { ++started; });
  f.bridge->page_started();
  f.bridge->page_started();
  EXPECT_EQ(started, 2);
}
