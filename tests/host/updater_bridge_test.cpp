/*
 * Drives the update commands through the bridge as a page would, with a local release server, a
 * real signing key and a hand-run main loop. A request goes into the bridge, and its answer and
 * the progress scripts come back as tasks that run only when the test turns the loop. The manifest
 * is swapped between calls, first for a valid release and then for one whose signature covers
 * other bytes.
 */
#include <gtest/gtest.h>

#include "bridge_support.h"
#include "lib/bridge/bridge.h"
#include "lib/updater/register.h"
#include "updater_fixture.h"

using namespace vesmaro;
using namespace updater_test;
using bridge::Json;

namespace {

// The update commands as a page reaches them: through the bridge, answered on the main loop.
TEST(UpdateBridgeTest, CommandsAnswerThePageAndReportProgress) {
  ScratchDir dir;
  KeyPair key(dir.path(), "release");
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape. The length 4 covers the escape byte and the three letters.
  const std::string package = std::string(
                                  "\x7f"
                                  "ELF",
                                  4) +
                              random_bytes(50000, 5);
  // Captured by reference, so the server hands out whatever was assigned last. It is assigned only
  // between calls, when no request is being answered.
  std::string manifest;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/latest.json",
          [&](const httplib::Request&, httplib::Response& res) { res.set_content(manifest, "application/json"); });
    s.Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(package, "application/octet-stream");
    });
  });

  FakeMainLoop loop;
  bridge::Settings bs;
  bs.grants = bridge::main_window_grants();
  bs.allowed_origins = {"vesmaro-app://localhost"};
  bs.workers = 2;
  bridge::Bridge b(bs, [&](std::function<void()> t) { loop.post(std::move(t)); });
  std::vector<std::string> scripts;
  b.set_evaluate([&](const std::string& script) { scripts.push_back(script); });
  app::Settings settings;
  settings.identity.version = "0.1.2";
  settings.update_endpoint = server.url("/latest.json");
  settings.update_public_key = key.public_key_setting();
  std::vector<std::string> warnings;
  updater::register_update_commands(b, settings, [&](const std::string& w) { warnings.push_back(w); });

  auto invoke = [&](const std::string& command, const Json& args = Json::object()) {
    // Filled by the callback while run_until turns the loop for up to 20 seconds. If no answer
    // comes, the caller still gets a failure to look at and not an empty optional.
    std::optional<bridge::Outcome> got;
    b.handle(Json{{"command", command}, {"args", args}}.dump(), "vesmaro-app://localhost",
             [&](const bridge::Outcome& o) { got = o; });
    EXPECT_TRUE(loop.run_until([&] { return got.has_value(); }, std::chrono::seconds(20))) << command;
    return got.value_or(bridge::Outcome::failure("no answer"));
  };

  manifest =
      Json{{"version", "0.1.3"}, {"url", server.url("/pkg")}, {"signature", key.sign_release(package, "0.1.3")}}.dump();
  auto checked = invoke("check_for_app_update");
  ASSERT_TRUE(checked.ok) << checked.value.dump();
  // The manifest has no notes or date, and both reach the page as null instead of being left out.
  EXPECT_EQ(checked.value,
            (Json{{"version", "0.1.3"}, {"currentVersion", "0.1.2"}, {"notes", nullptr}, {"pubDate", nullptr}}));

  // A package signed for other bytes: the page hears "error" and the call fails with the fixed text.
  manifest =
      Json{{"version", "0.1.3"}, {"url", server.url("/pkg")}, {"signature", key.sign_release(package + "x", "0.1.3")}}
          .dump();
  // Subscribing comes before the install, so the progress events have a handler on the page to go
  // to.
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "vesmaro://updater-progress"}, {"handler", 3}}).ok);
  auto installed = invoke("install_app_update");
  EXPECT_FALSE(installed.ok);
  EXPECT_EQ(installed.value, "Güncelleme indirilemedi veya kurulamadı.");
  // Progress tasks may still be queued when the answer arrives; this runs them before the scripts
  // are read.
  loop.run_pending();
  std::vector<std::string> kinds;
  for (const auto& s : scripts) {
    for (const char* kind : {"started", "progress", "finished", "error"})
      if (s.find("vesmaro://updater-progress") != std::string::npos &&
          s.find(std::string("\"kind\":\"") + kind + "\"") != std::string::npos)
        kinds.push_back(kind);
  }
  // One of each kind is the least that can arrive. "finished" comes right before "error" because
  // the signature is checked once the whole package has been downloaded.
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(kinds.front(), "started");
  EXPECT_EQ(kinds[kinds.size() - 2], "finished");
  EXPECT_EQ(kinds.back(), "error");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("updater download/install failed: signature does not match the package", 0), 0u);
}

}  // namespace
