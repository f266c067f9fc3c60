/*
 * Checks that a refresh token can be saved, read back, replaced and removed through one fixed
 * keyring item. Each test puts the commands on top of an in-memory store, then looks at what the
 * store holds or recorded. Bad values must be stopped before the store, while the store's own
 * errors must come through with their text unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "lib/secrets/refresh_token_commands.h"
#include "memory_secret_store.h"

using vesmaro::secrets::RefreshTokenCommands;

TEST(RefreshTokenCommands, SetGetOverwriteAndDeleteTheOneFixedItem) {
  auto store = std::make_shared<MemoryStore>();
  RefreshTokenCommands commands(store);

  EXPECT_EQ(commands.get(), std::nullopt);
  commands.set("token-1");
  EXPECT_EQ(commands.get(), "token-1");
  commands.set("token-2 ğüş");
  EXPECT_EQ(commands.get(), "token-2 ğüş");
  commands.remove();
  EXPECT_EQ(commands.get(), std::nullopt);
  commands.remove();  // missing item: no error

  EXPECT_EQ(store->touched, std::set<std::string>{"refresh-token"});
}

TEST(RefreshTokenCommands, RejectsValuesThatAreNoTokenWithoutTouchingTheKeyring) {
  // The NUL case gives its length of 7, since a plain literal would end at abc. The last value is
  // 16385 bytes, one more than the 16384 that the end of this test shows is still accepted.
  const std::string cases[] = {"", std::string("abc\0def", 7), std::string(16 * 1024 + 1, 'x')};
  for (const auto& value : cases) {
    auto store = std::make_shared<MemoryStore>();
    store->items["refresh-token"] = "kept";
    RefreshTokenCommands commands(store);
    try {
      commands.set(value);
      ADD_FAILURE() << "accepted a value of " << value.size() << " bytes";
    } catch (const vesmaro::bridge::Failure& error) {
      EXPECT_STREQ(error.what(), "Anahtarlığa kaydedilecek oturum bilgisi geçersiz.");
    }
    EXPECT_EQ(store->items.at("refresh-token"), "kept");
  }
  auto store = std::make_shared<MemoryStore>();
  RefreshTokenCommands(store).set(std::string(16 * 1024, 'x'));
  EXPECT_EQ(store->items.at("refresh-token").size(), 16u * 1024);
}

TEST(RefreshTokenCommands, KeyringFailuresKeepTheirText) {
  auto store = std::make_shared<MemoryStore>();
  store->failure = "Sistem anahtarlığına ulaşılamadı.";
  RefreshTokenCommands commands(store);
  const std::function<void()> calls[] = {[&] { commands.get(); }, [&] { commands.set("t"); },
                                         [&] { commands.remove(); }};
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "a failing keyring call succeeded";
    } catch (const vesmaro::bridge::Failure& error) {
      EXPECT_STREQ(error.what(), "Sistem anahtarlığına ulaşılamadı.");
    }
  }
}

TEST(RefreshTokenCommands, CallsFromSeveralThreadsNeverOverlapInTheKeyring) {
  auto store = std::make_shared<MemoryStore>();
  // The delay keeps a call inside the store long enough that the 20 calls from four threads would
  // meet there if the commands did not take turns.
  store->delay = std::chrono::milliseconds(5);
  RefreshTokenCommands commands(store);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 5; ++n) {
        if (i % 2) commands.set("t" + std::to_string(n));
        else commands.get();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(store->overlapped);
}
