#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "bridge_support.h"
#include "lib/bridge/bridge.h"
#include "lib/secrets/refresh_token_bridge.h"
#include "memory_secret_store.h"

using namespace vesmaro::bridge;

namespace {

struct Fixture {
  FakeMainLoop loop;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::unique_ptr<Bridge> bridge;

  Fixture() {
    Settings settings;
    settings.grants = main_window_grants();
    settings.allowed_origins = {"vesmaro-app://localhost"};
    settings.workers = 2;
    bridge = std::make_unique<Bridge>(settings, [this](std::function<void()> task) { loop.post(std::move(task)); });
    vesmaro::secrets::register_refresh_token_commands(*bridge, store);
  }

  Outcome invoke(const std::string& command, const Json& args = Json::object()) {
    std::optional<Outcome> got;
    bridge->handle(Json{{"command", command}, {"args", args}}.dump(), "vesmaro-app://localhost",
                   [&](const Outcome& outcome) { got = outcome; });
    EXPECT_TRUE(loop.run_until([&] { return got.has_value(); })) << "no answer to " << command;
    return got.value_or(Outcome::failure("no answer"));
  }
};

}  // namespace

TEST(RefreshTokenBridge, PageStoresReadsAndDeletesTheToken) {
  Fixture f;
  EXPECT_EQ(f.invoke("secret_get").value, Json(nullptr));
  const Outcome set = f.invoke("secret_set", {{"value", "rt-1"}, {"item", "other-item"}});
  EXPECT_TRUE(set.ok);
  EXPECT_EQ(set.value, Json(nullptr));
  EXPECT_EQ(f.invoke("secret_get").value, Json("rt-1"));
  EXPECT_TRUE(f.invoke("secret_delete").ok);
  EXPECT_EQ(f.invoke("secret_get").value, Json(nullptr));
  // The page cannot name another item.
  EXPECT_EQ(f.store->touched, std::set<std::string>{"refresh-token"});
}

TEST(RefreshTokenBridge, BadArgumentsAndKeyringFailuresReject) {
  struct Case {
    const char* command;
    Json args;
    const char* failure;  // what the keyring answers, if it is reached
    std::string rejection;
  };
  const Case cases[] = {
      {"secret_set", Json::object(), nullptr, "value"},
      {"secret_set", {{"value", 42}}, nullptr, "value"},
      {"secret_set", {{"value", ""}}, nullptr, "Anahtarlığa kaydedilecek oturum bilgisi geçersiz."},
      {"secret_get", Json::object(), "Sistem anahtarlığına ulaşılamadı.", "Sistem anahtarlığına ulaşılamadı."},
      {"secret_set",
       {{"value", "t"}},
       "Oturum bilgisi anahtarlığa kaydedilemedi.",
       "Oturum bilgisi anahtarlığa kaydedilemedi."},
      {"secret_delete", Json::object(), "Oturum bilgisi anahtarlıktan silinemedi.",
       "Oturum bilgisi anahtarlıktan silinemedi."},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.store->items["refresh-token"] = "kept";
    f.store->failure = c.failure;
    const Outcome outcome = f.invoke(c.command, c.args);
    EXPECT_FALSE(outcome.ok) << c.command << " " << c.args.dump();
    ASSERT_TRUE(outcome.value.is_string()) << outcome.value.dump();
    EXPECT_NE(outcome.value.get<std::string>().find(c.rejection), std::string::npos) << outcome.value.dump();
    EXPECT_EQ(f.store->items.at("refresh-token"), "kept");
  }
}

namespace {
// The host's quit, as far as the keyring is concerned: one main-loop turn at a time.
bool settle(Fixture& f, std::chrono::milliseconds limit) {
  return vesmaro::secrets::settle_keyring_calls(
      *f.bridge, [&] { f.loop.run_until([] { return false; }, std::chrono::milliseconds(5)); },
      std::chrono::milliseconds(50), limit);
}
}  // namespace

TEST(RefreshTokenBridge, QuittingWaitsForAKeyringWriteStillRunning) {
  Fixture f;
  EXPECT_TRUE(settle(f, std::chrono::seconds(3)));  // nothing pending: at once

  f.store->delay = std::chrono::milliseconds(300);
  std::optional<Outcome> answer;
  f.bridge->handle(Json{{"command", "secret_set"}, {"args", {{"value", "rt-rotated"}}}}.dump(),
                   "vesmaro-app://localhost", [&](const Outcome& outcome) { answer = outcome; });
  EXPECT_TRUE(vesmaro::secrets::keyring_calls_pending(*f.bridge));

  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(settle(f, std::chrono::seconds(3)));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(f.store->items["refresh-token"], "rt-rotated");
  EXPECT_FALSE(vesmaro::secrets::keyring_calls_pending(*f.bridge));
}

TEST(RefreshTokenBridge, QuittingGivesUpOnAKeyringThatDoesNotAnswer) {
  Fixture f;
  f.store->delay = std::chrono::milliseconds(700);
  f.bridge->handle(Json{{"command", "secret_set"}, {"args", {{"value", "rt"}}}}.dump(), "vesmaro-app://localhost",
                   [](const Outcome&) {});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(settle(f, std::chrono::milliseconds(100)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}
