/*
 * Checks the host's startup and window decisions mostly as tables of inputs with expected results.
 * Environment lookups and warnings go through lambdas passed in by each test, so the real process
 * environment is not read for them and a warning shows up as a plain flag. The window and app
 * operations go further: a JSON message enters a real Bridge, passes its grants and origin check,
 * and ends in a FakeWindow whose log shows what arrived. Those tests read the outcome straight
 * after handle() without running the fake main loop, so they depend on the commands answering
 * before handle() returns.
 */
#include <gtest/gtest.h>

#include "bridge_support.h"
#include "lib/app/media_permission.h"
#include "lib/app/settings.h"
#include "lib/app/window.h"

using namespace vesmaro;
using bridge::Json;

// Each argument list is parsed twice, first with development flags accepted and then as a release
// build. `hidden` must come out the same both times, while the other two flags may be set only in
// the first pass.
TEST(Arguments, FlagsMatchWholeArgumentsCaseSensitively) {
  struct Case {
    std::vector<std::string> args;
    bool hidden, automation, development;
  };
  // An unknown argument such as --foo is skipped and does not end the parsing, so --hidden counts
  // in second place too. The near misses (upper case, an added =1, a single dash, a trailing
  // space) must leave the flag off and are not reported as errors.
  const Case cases[] = {
      {{}, false, false, false},
      {{"--hidden"}, true, false, false},
      {{"--foo", "--hidden", "x"}, true, false, false},
      {{"--HIDDEN"}, false, false, false},
      {{"--hidden=1"}, false, false, false},
      {{"-hidden"}, false, false, false},
      {{"--hidden "}, false, false, false},
      {{"--automation", "--dev"}, false, true, true},
      {{"--automation=1", "--Dev"}, false, false, false},
  };
  for (const auto& c : cases) {
    auto o = app::parse_arguments(c.args, true);
    EXPECT_EQ(o.hidden, c.hidden) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.automation, c.automation) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.development, c.development) << ::testing::PrintToString(c.args);
    // A release build takes only --hidden.
    auto release = app::parse_arguments(c.args, false);
    // Checked against the same column as above, because --hidden has to work in both kinds of
    // build.
    EXPECT_EQ(release.hidden, c.hidden);
    EXPECT_FALSE(release.automation || release.development) << ::testing::PrintToString(c.args);
  }
}

// The same environment is resolved twice and only the last argument differs. With false the
// compiled-in origin must win over the variable; the second call with true shows that the variable
// was readable, so the first result is not just a failed lookup.
TEST(Settings, AReleaseBuildTakesNoOriginFromTheEnvironment) {
  auto env = [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "VESMARO_SERVICE_ORIGIN") return std::string("https://elsewhere.example");
    return std::nullopt;
  };
  EXPECT_EQ(app::resolve_settings(
                env, [](const std::string&) {}, false)
                .service_origin,
            VESMARO_SERVICE_ORIGIN);
  EXPECT_EQ(app::resolve_settings(
                env, [](const std::string&) {}, true)
                .service_origin,
            "https://elsewhere.example");
}

TEST(Settings, TheDevelopmentServerMustBeOnThisMachine) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:5199", "http://127.0.0.1:5199"}, {"https://localhost:5173/", "https://localhost:5173"},
      {"http://[::1]:5173", "http://[::1]:5173"},         {"https://dev.example.com", app::kDevServerUrl},
      {"http://192.168.1.20:5173", app::kDevServerUrl},   {"not a url", app::kDevServerUrl},
  };
  for (const auto& [value, expected] : cases) {
    bool warned = false;
    const std::string given = value;  // older clang cannot capture a structured binding
    // The lookup ignores the variable's name and returns the value for whatever is asked, so this
    // test does not depend on which variable development_server reads.
    auto got = app::development_server([&](const char*) -> std::optional<std::string> { return given; },
                                       [&](const std::string&) { warned = true; });
    EXPECT_EQ(got, expected) << value;
    EXPECT_EQ(warned, std::string(expected) != value && std::string(expected) + "/" != value) << value;
  }
}

// An override must be a bare http or https origin. Unset and empty both mean no override and stay
// silent, while an unusable value keeps the build's origin and warns.
TEST(Settings, ServiceOriginOverride) {
  struct Case {
    const char* value;  // nullptr: unset
    std::string origin;
    bool warned;
  };
  // One trailing slash is trimmed, but a real path such as /api rejects the whole value instead of
  // being cut off. The last row holds a quote and a content security policy directive, which must
  // not get through as part of an origin.
  const Case cases[] = {
      {nullptr, VESMARO_SERVICE_ORIGIN, false},
      {"", VESMARO_SERVICE_ORIGIN, false},
      {"http://127.0.0.1:39123", "http://127.0.0.1:39123", false},
      {"http://127.0.0.1:39123/", "http://127.0.0.1:39123", false},
      {"https://chat.example.com", "https://chat.example.com", false},
      {"ftp://x", VESMARO_SERVICE_ORIGIN, true},
      {"http://127.0.0.1:1/api", VESMARO_SERVICE_ORIGIN, true},
      {"http://a.example'; script-src *", VESMARO_SERVICE_ORIGIN, true},
  };
  for (const auto& c : cases) {
    bool warned = false;
    auto s = app::resolve_settings(
        [&](const char* name) -> std::optional<std::string> {
          // A null value has to take the nullopt path, since building a std::string from a null
          // pointer is undefined.
          if (std::string(name) == "VESMARO_SERVICE_ORIGIN" && c.value) return std::string(c.value);
          return std::nullopt;
        },
        [&](const std::string&) { warned = true; }, true);
    EXPECT_EQ(s.service_origin, c.origin) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(warned, c.warned) << (c.value ? c.value : "(unset)");
    // The build's web origin is its service origin (the local stand-in): the override moves both.
    const bool shared = std::string(VESMARO_WEB_ORIGIN) == VESMARO_SERVICE_ORIGIN;
    // When the build has two different origins, the web origin must stay where it was whatever the
    // override says; only a shared one follows c.origin, including its fallback to the default.
    EXPECT_EQ(s.web_origin, shared ? c.origin : std::string(VESMARO_WEB_ORIGIN)) << (c.value ? c.value : "(unset)");
  }
}

// The order of precedence is a valid override, then LIBGL_ALWAYS_SOFTWARE, then the GPU. "on"
// therefore gives Accelerated even with software rendering requested and no GPU.
TEST(Settings, CompositingFollowsTheGpuUnlessOverridden) {
  struct Case {
    const char* override;  // VESMARO_HARDWARE_ACCELERATION, nullptr: unset
    const char* software;  // LIBGL_ALWAYS_SOFTWARE, nullptr: unset
    bool gpu;
    app::Compositing expected;
    bool warned;
  };
  using C = app::Compositing;
  // A value of "0" for the software variable does not force software. An override other than exact
  // "on" or "off" warns and is then treated as unset: "yes" with a GPU ends in Accelerated, "ON"
  // without one in Software.
  const Case cases[] = {
      {nullptr, nullptr, true, C::Accelerated, false}, {nullptr, nullptr, false, C::Software, false},
      {nullptr, "1", true, C::Software, false},        {nullptr, "0", true, C::Accelerated, false},
      {"on", nullptr, false, C::Accelerated, false},   {"on", "1", false, C::Accelerated, false},
      {"off", nullptr, true, C::Software, false},      {"", nullptr, true, C::Accelerated, false},
      {"yes", nullptr, true, C::Accelerated, true},    {"ON", nullptr, false, C::Software, true},
  };
  for (const auto& c : cases) {
    bool warned = false;
    auto got = app::choose_compositing(
        [&](const char* name) -> std::optional<std::string> {
          std::string n(name);
          if (n == "VESMARO_HARDWARE_ACCELERATION" && c.override) return std::string(c.override);
          if (n == "LIBGL_ALWAYS_SOFTWARE" && c.software) return std::string(c.software);
          return std::nullopt;
        },
        c.gpu, [&](const std::string&) { warned = true; });
    // The first operand is made a std::string because two C strings cannot be joined with +. All
    // three inputs go into the label, since rows share values and one alone would not identify the
    // failing case.
    const std::string label = std::string(c.override ? c.override : "(unset)") + " / " +
                              (c.software ? c.software : "(unset)") + (c.gpu ? " / gpu" : " / no gpu");
    EXPECT_EQ(got, c.expected) << label;
    EXPECT_EQ(warned, c.warned) << label;
  }
}

namespace {
// Records the requests it receives in order and answers queries with fixed values, so a test can
// tell both what reached the window and what did not.
class FakeWindow : public app::Window {
 public:
  std::vector<std::string> log;
  bool maximized = false;
  void show() override { log.push_back("show"); }
  void hide() override { log.push_back("hide"); }
  void minimize() override { log.push_back("minimize"); }
  void unminimize() override { log.push_back("unminimize"); }
  // Flips the state without logging, so the table below expects an empty log here and checks the
  // effect through is_maximized.
  void toggle_maximize() override { maximized = !maximized; }
  void set_focus() override { log.push_back("focus"); }
  void request_close() override { log.push_back("close"); }
  void start_dragging() override { log.push_back("drag"); }
  void request_user_attention(bool critical) override { log.push_back(critical ? "attention!" : "attention"); }
  bool is_maximized() const override { return maximized; }
  bool is_minimized() const override { return false; }
  bool is_visible() const override { return true; }
  bool is_focused() const override { return false; }
  std::string title() const override { return "Vesmaro"; }
  // A factor other than 1 makes scaling visible: inner_size has to reach the page as 2560 by 1600,
  // not halved to 1280 by 800.
  double scale_factor() const override { return 2; }
  app::Size inner_size() const override { return {2560, 1600}; }
  app::Size outer_size() const override { return {2560, 1600}; }
  app::Position outer_position() const override { return {4, 5}; }
  std::string theme() const override { return "dark"; }
};
}  // namespace

// The whole log is compared, so a missing, additional or reordered request fails the test.
TEST(MainWindow, ShowRequestsUnminimizeShowFocusInOrder) {
  FakeWindow w;
  app::show_main_window(&w);
  EXPECT_EQ(w.log, (std::vector<std::string>{"unminimize", "show", "focus"}));
  app::show_main_window(nullptr);  // a missing window is no error
}

TEST(MainWindow, FacilityOperations) {
  FakeMainLoop loop;
  bridge::Settings s;
  s.grants = bridge::main_window_grants();
  s.allowed_origins = {app::kAppOrigin};
  bridge::Bridge b(s, [&](std::function<void()> t) { loop.post(std::move(t)); });
  FakeWindow w;
  bool exists = true;
  // The window is passed as a lookup instead of a pointer, so the test can make it disappear later
  // by clearing `exists`, without registering the facility again.
  app::register_window_facility(b, [&]() -> app::Window* { return exists ? &w : nullptr; });
  app::register_app_facility(b, app::Identity{}, "test");

  // Wraps a command in the page's message format and sends it from the allowed origin. The
  // callback fills the local `out` by reference before it is returned.
  auto invoke = [&](const std::string& cmd, Json args = Json::object()) {
    bridge::Outcome out;
    b.handle(Json{{"command", cmd}, {"args", args}}.dump(), app::kAppOrigin,
             [&](const bridge::Outcome& o) { out = o; });
    return out;
  };
  struct Case {
    const char* command;
    Json args;
    bool ok;
    Json value;
    const char* logged;  // last request the window received, or ""
  };
  // The rows share one window and run in order: is_maximized gives false, toggle_maximize flips
  // it, and the next is_maximized gives true. A label other than "main" or one of the wrong type
  // is refused, and a null attention value succeeds without asking the window for anything.
  const Case cases[] = {
      {"plugin:window|minimize", Json::object(), true, nullptr, "minimize"},
      {"plugin:window|minimize", {{"label", "main"}}, true, nullptr, "minimize"},
      {"plugin:window|minimize", {{"label", "other"}}, false, "window not found: other", ""},
      {"plugin:window|unminimize", Json::object(), true, nullptr, "unminimize"},
      {"plugin:window|show", Json::object(), true, nullptr, "show"},
      {"plugin:window|set_focus", Json::object(), true, nullptr, "focus"},
      {"plugin:window|close", Json::object(), true, nullptr, "close"},
      {"plugin:window|start_dragging", Json::object(), true, nullptr, "drag"},
      {"plugin:window|request_user_attention", {{"value", "Critical"}}, true, nullptr, "attention!"},
      {"plugin:window|request_user_attention", {{"value", "Informational"}}, true, nullptr, "attention"},
      {"plugin:window|request_user_attention", {{"value", nullptr}}, true, nullptr, ""},
      {"plugin:window|is_maximized", Json::object(), true, false, ""},
      {"plugin:window|toggle_maximize", Json::object(), true, nullptr, ""},
      {"plugin:window|is_maximized", Json::object(), true, true, ""},
      {"plugin:window|inner_size", Json::object(), true, {{"width", 2560}, {"height", 1600}}, ""},
      {"plugin:window|is_decorated", Json::object(), true, false, ""},
      {"plugin:window|hide", Json::object(), false, nullptr, ""},
      {"plugin:window|minimize", {{"label", 5}}, false, nullptr, ""},
      {"plugin:app|name", Json::object(), true, VESMARO_PRODUCT_NAME, ""},
      {"plugin:app|version", Json::object(), true, VESMARO_VERSION, ""},
      {"plugin:app|identifier", Json::object(), true, VESMARO_IDENTIFIER, ""},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so the last entry can only come from the command under test.
    w.log.clear();
    auto out = invoke(c.command, c.args);
    EXPECT_EQ(out.ok, c.ok) << c.command << " " << c.args.dump() << " -> " << out.value.dump();
    // A failing row with a null value means that the error text is not checked. "window not found:
    // other" is compared exactly, while `hide` only has to fail.
    if (c.ok || !c.value.is_null()) EXPECT_EQ(out.value, c.value) << c.command;
    EXPECT_EQ(w.log.empty() ? "" : w.log.back(), c.logged) << c.command;
    if (!c.ok) EXPECT_TRUE(w.log.empty()) << c.command << " had an effect";
  }
  // With the window gone, an operation on it fails, but listing the windows still succeeds with an
  // empty array.
  exists = false;
  EXPECT_FALSE(invoke("plugin:window|show").ok);
  EXPECT_EQ(invoke("plugin:window|get_all_windows").value, Json::array());
}

TEST(MainWindow, BundleTypeNamesThePackageFormatThatInstalledTheApp) {
  for (const std::string bundle_type : {"", "deb"}) {
    FakeMainLoop loop;
    bridge::Settings s;
    s.grants = bridge::main_window_grants();
    s.allowed_origins = {app::kAppOrigin};
    bridge::Bridge b(s, [&](std::function<void()> t) { loop.post(std::move(t)); });
    app::Identity identity;
    identity.bundle_type = bundle_type;
    app::register_app_facility(b, identity, "test");
    bridge::Outcome out;
    b.handle(Json{{"command", "plugin:app|bundle_type"}, {"args", Json::object()}}.dump(), app::kAppOrigin,
             [&](const bridge::Outcome& o) { out = o; });
    ASSERT_TRUE(out.ok) << bundle_type;
    // An empty bundle type reaches the page as JSON null, not as an empty string; "deb" passes
    // through unchanged.
    EXPECT_EQ(out.value, bundle_type.empty() ? Json(nullptr) : Json(bundle_type)) << bundle_type;
  }
}

// Being the app's own page is necessary but not sufficient: the request must also ask for
// something, and must not include the camera.
TEST(MediaPermission, OwnPageGetsMicrophoneDisplayAndDeviceListButNeverTheCamera) {
  using app::MediaRequest;
  struct Case {
    bool own_page;
    MediaRequest request;
    bool allowed;
  };
  // Fields not named in a row keep their defaults. A camera turns down the whole request, so
  // microphone plus camera is refused instead of being reduced to the microphone.
  const Case cases[] = {
      {true, {.microphone = true}, true},
      {true, {.display = true}, true},
      {true, {.microphone = true, .display = true}, true},
      {true, {.device_list = true}, true},
      {true, {.camera = true}, false},
      {true, {.microphone = true, .camera = true}, false},
      {true, {}, false},
      {false, {.microphone = true}, false},
      {false, {.display = true}, false},
      {false, {.device_list = true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::allow_media_request(c.own_page, c.request), c.allowed)
        << "own=" << c.own_page << " mic=" << c.request.microphone << " cam=" << c.request.camera
        << " display=" << c.request.display << " devices=" << c.request.device_list;
  }
}
