#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "lib/secrets/refresh_token_commands.h"

using vesmaro::SecretStore;
using vesmaro::SecretStoreError;
using vesmaro::secrets::RefreshTokenCommands;

namespace {

// In-memory keyring that remembers which item names were touched and can be told to fail.
class MemoryStore final : public SecretStore {
 public:
  std::optional<std::string> get(const std::string& item) override {
    enter(item);
    auto it = items.find(item);
    return it == items.end() ? std::nullopt : std::optional(it->second);
  }
  void set(const std::string& item, const std::string& value) override {
    enter(item);
    items[item] = value;
  }
  void remove(const std::string& item) override {
    enter(item);
    items.erase(item);
  }

  std::map<std::string, std::string> items;
  std::set<std::string> touched;
  const char* failure = nullptr;
  std::chrono::milliseconds delay{0};
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};

 private:
  void enter(const std::string& item) {
    if (++inside > 1) overlapped = true;
    std::this_thread::sleep_for(delay);
    touched.insert(item);
    --inside;
    if (failure) throw SecretStoreError(failure);
  }
};

}  // namespace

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
  const std::string cases[] = {"", std::string("abc\0def", 7), std::string(16 * 1024 + 1, 'x')};
  for (const auto& value : cases) {
    auto store = std::make_shared<MemoryStore>();
    store->items["refresh-token"] = "kept";
    RefreshTokenCommands commands(store);
    try {
      commands.set(value);
      ADD_FAILURE() << "accepted a value of " << value.size() << " bytes";
    } catch (const SecretStoreError& error) {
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
    } catch (const SecretStoreError& error) {
      EXPECT_STREQ(error.what(), "Sistem anahtarlığına ulaşılamadı.");
    }
  }
}

TEST(RefreshTokenCommands, CallsFromSeveralThreadsNeverOverlapInTheKeyring) {
  auto store = std::make_shared<MemoryStore>();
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
