#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

#include "bridge_support.h"
#include "lib/bridge/bridge.h"
#include "lib/desktop/facilities.h"

namespace fs = std::filesystem;
using namespace vesmaro;
using bridge::Json;
using bridge::Outcome;

namespace {

// The permission answers follow `present`. A non-empty `failure` makes show() throw before it
// records, so `shown` holds just the notifications that succeeded.
struct FakeNotifications : desktop::NotificationService {
  bool present = true;
  std::string failure;
  std::vector<std::pair<std::string, std::string>> shown;
  bool available() override { return present; }
  void show(const std::string& title, const std::string& body) override {
    if (!failure.empty()) throw std::runtime_error(failure);
    shown.emplace_back(title, body);
  }
};

// Keeps each listener under its shortcut text, so a test plays a key by calling the stored
// function. A shortcut in `taken_elsewhere` throws before anything is stored, which leaves
// `grabbed` as it was.
struct FakeShortcuts : desktop::ShortcutService {
  std::map<std::string, std::function<void(bool)>> grabbed;
  std::set<std::string> taken_elsewhere;
  void add(const std::string& shortcut, std::function<void(bool)> listener) override {
    if (taken_elsewhere.count(shortcut)) throw std::runtime_error("The shortcut \"" + shortcut + "\" is already taken");
    grabbed[shortcut] = std::move(listener);
  }
  bool remove(const std::string& shortcut) override { return grabbed.erase(shortcut) != 0; }
  bool has(const std::string& shortcut) const override { return grabbed.count(shortcut) != 0; }
};

// `loop` is declared before `bridge` and so is destroyed after it, which the posting closure
// relies on. Both closures capture `this`, so a Host has to stay where it was built.
struct Host {
  FakeMainLoop loop;
  std::unique_ptr<bridge::Bridge> bridge;
  std::vector<std::string> scripts;

  Host() {
    bridge::Settings settings;
    // This is the main window's own grant list and not one made for the tests, so the calls that
    // succeed below also show that the list covers them.
    settings.grants = bridge::main_window_grants();
    // invoke() passes this same origin to handle(); the two strings have to change together.
    settings.allowed_origins = {"vesmaro-app://localhost"};
    bridge = std::make_unique<bridge::Bridge>(settings, [this](std::function<void()> t) { loop.post(std::move(t)); });
    bridge->set_evaluate([this](const std::string& script) { scripts.push_back(script); });
  }
  // Sends the call as JSON text and runs the loop until the callback has filled `got`. If no
  // answer comes, the expectation fails and a failed Outcome is returned, so callers can still
  // read the result without touching an empty optional.
  Outcome invoke(const std::string& command, const Json& args = Json::object()) {
    std::optional<Outcome> got;
    bridge->handle(Json{{"command", command}, {"args", args}}.dump(), "vesmaro-app://localhost",
                   [&](const Outcome& o) { got = o; });
    EXPECT_TRUE(loop.run_until([&] { return got.has_value(); })) << command;
    return got.value_or(Outcome::failure("no answer"));
  }
  // ASSERT_TRUE returns from this helper alone; the calling test goes on after a failed listen and
  // has to notice it through its own checks.
  void listen(const std::string& event) {
    ASSERT_TRUE(invoke("plugin:event|listen", {{"event", event}, {"handler", 1}}).ok);
  }
};

// dump() would put quotes round a string, so "no notification service" would not equal the
// expected text. Strings are therefore unwrapped, and other values are shown as JSON.
std::string text(const Outcome& o) { return o.value.is_string() ? o.value.get<std::string>() : o.value.dump(); }

TEST(NotificationFacility, ShowsTitleAndBodyAndAnswersPermissionFromTheService) {
  Host host;
  auto service = std::make_shared<FakeNotifications>();
  desktop::register_notification_facility(*host.bridge, service);

  EXPECT_TRUE(host.invoke("plugin:notification|notify",
                          {{"options", {{"title", "Ada · Tide"}, {"body", "#general: hi"}, {"autoCancel", true}}}})
                  .ok);
  // A missing title is allowed and is replaced by "Vesmaro", as the second recorded pair shows;
  // the options object itself may not be missing.
  EXPECT_TRUE(host.invoke("plugin:notification|notify", {{"options", {{"body", "no title"}}}}).ok);
  EXPECT_EQ(service->shown, (std::vector<std::pair<std::string, std::string>>{{"Ada · Tide", "#general: hi"},
                                                                              {"Vesmaro", "no title"}}));

  EXPECT_FALSE(host.invoke("plugin:notification|notify", Json::object()).ok);  // options are required
  // The service is shared with the facility, so this takes effect on the next call. The
  // exception's text has to come back unchanged as the failed outcome's value.
  service->failure = "no notification service";
  Outcome failed = host.invoke("plugin:notification|notify", {{"options", {{"title", "t"}}}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(text(failed), "no notification service");

  // Availability is asked for on each call and not remembered from registration. The answers
  // differ in form: is_permission_granted gives a boolean, the other two give "granted" or
  // "denied".
  for (bool present : {true, false}) {
    service->present = present;
    EXPECT_EQ(host.invoke("plugin:notification|is_permission_granted").value, present);
    for (const char* op : {"permission_state", "request_permission"}) {
      EXPECT_EQ(host.invoke(std::string("plugin:notification|") + op).value, present ? "granted" : "denied") << op;
    }
  }
  for (const char* op : {"register_action_types", "register_listener"}) {
    EXPECT_FALSE(host.invoke(std::string("plugin:notification|") + op, {{"types", Json::array()}}).ok) << op;
  }
}

TEST(DeepLinkFacility, AnswersTheStartLinksAndSendsLaterOnes) {
  struct Case {
    std::vector<std::string> start;
    Json expected;
  };
  // With no usable link the answer is null, not an empty array. In the third case the https link
  // is dropped and the vesmaro one stays.
  const Case cases[] = {
      {{}, nullptr},
      {{"--hidden"}, nullptr},
      {{"vesmaro://invite/ABC123", "https://x.test/"}, Json::array({"vesmaro://invite/ABC123"})},
  };
  for (const auto& c : cases) {
    // A new Host for each case keeps the start links of one case away from the next.
    Host host;
    desktop::register_deep_link_facility(*host.bridge, c.start);
    EXPECT_EQ(host.invoke("plugin:deep-link|get_current").value, c.expected);
  }

  Host host;
  auto deliver = desktop::register_deep_link_facility(*host.bridge, {"vesmaro://invite/START"});
  host.listen("deep-link://new-url");
  // Nothing in this list has the vesmaro scheme, so it must not cause an event, not even one with
  // an empty array.
  deliver({"https://x.test/", "mailto:a@b.test"});
  deliver({"VESMARO://auth?code=k1", "file:///etc/passwd", "vesmaro://invite/Z"});
  host.loop.run_pending();
  ASSERT_EQ(host.scripts.size(), 1u);
  EXPECT_EQ(host.scripts[0],
            bridge::event_script("deep-link://new-url", Json::array({"VESMARO://auth?code=k1", "vesmaro://invite/Z"})));
  // The links of the latest launch are the current ones.
  EXPECT_EQ(host.invoke("plugin:deep-link|get_current").value,
            Json::array({"VESMARO://auth?code=k1", "vesmaro://invite/Z"}));
}

// Without a listener the event is held back, while get_current already answers with the link.
// Listening releases the held event.
TEST(DeepLinkFacility, ALinkThatArrivesWhileThePageLoadsWaitsForItsListener) {
  Host host;
  auto deliver = desktop::register_deep_link_facility(*host.bridge, {});
  deliver({"vesmaro://invite/EARLY"});  // before the first page listens
  host.loop.run_pending();
  EXPECT_TRUE(host.scripts.empty());
  EXPECT_EQ(host.invoke("plugin:deep-link|get_current").value, Json::array({"vesmaro://invite/EARLY"}));
  host.listen("deep-link://new-url");
  host.loop.run_pending();
  ASSERT_EQ(host.scripts.size(), 1u);
  EXPECT_NE(host.scripts[0].find("invite/EARLY"), std::string::npos);

  host.bridge->page_started();  // a reload: the listener is gone until the new page listens again
  deliver({"vesmaro://auth?code=k2"});
  host.loop.run_pending();
  // Still one script: the link is held again because page_started() dropped the earlier listener.
  EXPECT_EQ(host.scripts.size(), 1u);
  host.listen("deep-link://new-url");
  host.loop.run_pending();
  ASSERT_EQ(host.scripts.size(), 2u);
  // The second script carries k2 alone, so the early link is not sent a second time.
  EXPECT_EQ(host.scripts[1], bridge::event_script("deep-link://new-url", Json::array({"vesmaro://auth?code=k2"})));
}

TEST(AutostartFacility, WritesReadsAndRemovesTheEntry) {
  // The process id keeps simultaneous runs out of each other's folder, and the removal clears
  // anything left by an earlier process with the same id.
  const fs::path dir = fs::temp_directory_path() / ("vesmaro-autostart-facility-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  Host host;
  desktop::register_autostart_facility(
      *host.bridge,
      std::make_shared<desktop::Autostart>(dir / "autostart", "com.dorv.vesmaro.beta", "Vesmaro", "/usr/bin/vesmaro"));
  // The order matters, as each step sees what the one before left on disk. Expected values are
  // dumped JSON: "null" is a JSON null and "false" a boolean, not strings.
  const char* steps[][2] = {{"is_enabled", "false"},
                            {"enable", "null"},
                            {"is_enabled", "true"},
                            {"disable", "null"},
                            {"is_enabled", "false"}};
  for (const auto& [op, expected] : steps) {
    Outcome o = host.invoke(std::string("plugin:autostart|") + op);
    EXPECT_TRUE(o.ok) << op << ": " << text(o);
    EXPECT_EQ(o.value.dump(), expected) << op;
  }

  // The folder cannot be created: a file sits where it should be.
  fs::create_directories(dir);
  // A regular file as parent makes creating "blocked/autostart" fail for every user, including
  // root, which folder permissions would not do. The temporary stream closes the file at the end
  // of the statement.
  std::ofstream(dir / "blocked") << "x";
  Host blocked;
  desktop::register_autostart_facility(
      *blocked.bridge,
      std::make_shared<desktop::Autostart>(dir / "blocked" / "autostart", "app", "App", "/usr/bin/app"));
  Outcome o = blocked.invoke("plugin:autostart|enable");
  EXPECT_FALSE(o.ok);
  EXPECT_NE(text(o).find("could not be turned on"), std::string::npos) << text(o);
  fs::remove_all(dir);
}

TEST(GlobalShortcutFacility, RegistersSendsPressesOnTheChannelAndReleases) {
  Host host;
  auto service = std::make_shared<FakeShortcuts>();
  desktop::register_global_shortcut_facility(*host.bridge, service);
  // The number names the channel for the messages; it has to come back as the first argument of
  // __deliverChannel.
  const Json channel = {{"__vesmaroChannel", 7}};

  ASSERT_TRUE(
      host.invoke("plugin:global-shortcut|register", {{"shortcuts", {"Alt+Shift+V"}}, {"handler", channel}}).ok);
  ASSERT_TRUE(service->has("Alt+Shift+V"));
  // Plays the key: true is the press and false the release, which must arrive in this order as
  // "Pressed" and "Released".
  service->grabbed["Alt+Shift+V"](true);
  service->grabbed["Alt+Shift+V"](false);
  host.loop.run_pending();
  ASSERT_EQ(host.scripts.size(), 2u);
  for (const auto& [script, state] : {std::pair{host.scripts[0], "Pressed"}, std::pair{host.scripts[1], "Released"}}) {
    // The message is cut out between the first comma, which follows the channel number, and the
    // last ");". Searching for the end from the back keeps a ");" inside the JSON from cutting it
    // short.
    const auto start = script.find(",") + 1;
    const Json message = Json::parse(script.substr(start, script.rfind(");") - start));
    EXPECT_EQ(message["shortcut"], "Alt+Shift+V");
    EXPECT_EQ(message["state"], state);
    EXPECT_TRUE(message["id"].is_number_unsigned());
    // With another channel number the first search would give npos while the second still found
    // the call, so the positions would differ.
    EXPECT_EQ(script.find("__deliverChannel(7,"), script.find("__deliverChannel(")) << script;
  }

  // All or nothing: the second shortcut is held elsewhere, so the first one of the call is released again.
  service->taken_elsewhere = {"CommandOrControl+K"};
  Outcome refused = host.invoke("plugin:global-shortcut|register",
                                {{"shortcuts", {"F8", "CommandOrControl+K"}}, {"handler", channel}});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(text(refused).find("already taken"), std::string::npos);
  EXPECT_FALSE(service->has("F8"));
  // Undoing the refused call must touch only what that call grabbed; the shortcut from the earlier
  // call stays.
  EXPECT_TRUE(service->has("Alt+Shift+V"));

  EXPECT_FALSE(host.invoke("plugin:global-shortcut|register", {{"shortcuts", {"F9"}}}).ok);  // no channel
  EXPECT_FALSE(service->has("F9"));

  // F12 was never registered. Releasing it is no error and does not stop Alt+Shift+V from being
  // released.
  EXPECT_TRUE(host.invoke("plugin:global-shortcut|unregister", {{"shortcuts", {"Alt+Shift+V", "F12"}}}).ok);
  EXPECT_TRUE(service->grabbed.empty());
}

TEST(GlobalShortcutFacility, TheObserverSeesPressesBeforeThePageAndEndedGrabsAsReleases) {
  Host host;
  auto service = std::make_shared<FakeShortcuts>();
  std::vector<std::string> seen;
  desktop::register_global_shortcut_facility(*host.bridge, service, [&](const std::string& shortcut, bool pressed) {
    seen.push_back(shortcut + (pressed ? " down" : " up") + " after " + std::to_string(host.scripts.size()));
  });
  const Json channel = {{"__vesmaroChannel", 3}};
  ASSERT_TRUE(
      host.invoke("plugin:global-shortcut|register", {{"shortcuts", {"Alt+Shift+V", "F8"}}, {"handler", channel}}).ok);
  host.loop.run_pending();
  const auto sent = host.scripts.size();
  service->grabbed["Alt+Shift+V"](true);
  EXPECT_EQ(seen, std::vector<std::string>{"Alt+Shift+V down after " + std::to_string(sent)})
      << "the observer runs before anything is sent to the page";
  host.loop.run_pending();
  EXPECT_EQ(host.scripts.size(), sent + 1);
  // Held when its grab ends: nothing else would ever say it went up.
  ASSERT_TRUE(host.invoke("plugin:global-shortcut|unregister", {{"shortcuts", {"Alt+Shift+V"}}}).ok);
  host.bridge->page_started();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].substr(0, 14), "Alt+Shift+V up");
  EXPECT_EQ(seen[2].substr(0, 5), "F8 up");
}

TEST(GlobalShortcutFacility, GrabsEndWhenTheNextPageStartsLoading) {
  Host host;
  auto service = std::make_shared<FakeShortcuts>();
  desktop::register_global_shortcut_facility(*host.bridge, service);
  const Json channel = {{"__vesmaroChannel", 1}};
  ASSERT_TRUE(
      host.invoke("plugin:global-shortcut|register", {{"shortcuts", {"Alt+Shift+V", "F8"}}, {"handler", channel}}).ok);
  // The grabs must be gone when this returns: the check follows without running the loop.
  host.bridge->page_started();
  EXPECT_TRUE(service->grabbed.empty()) << "the old page's keys stay grabbed while the new one loads";
  ASSERT_TRUE(host.invoke("plugin:global-shortcut|register", {{"shortcuts", {"F8"}}, {"handler", channel}}).ok);
  // The new page gets only what it registers itself; the old page's other shortcut does not come
  // back with F8.
  EXPECT_FALSE(service->has("Alt+Shift+V"));
  EXPECT_TRUE(service->has("F8"));
  host.bridge->page_started();
  EXPECT_TRUE(service->grabbed.empty());
  // An empty list is a valid call, here with nothing grabbed at all.
  ASSERT_TRUE(host.invoke("plugin:global-shortcut|unregister", {{"shortcuts", Json::array()}}).ok);
}

}  // namespace
