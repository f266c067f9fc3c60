#pragma once
// In-memory keyring for host tests: remembers which item names were touched, can fail with a given text,
// can be slowed down, and notices calls that overlap.

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "lib/secrets/secret_store.h"

using vesmaro::bridge::Failure;
using vesmaro::secrets::SecretStore;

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
    if (failure) throw vesmaro::bridge::Failure(failure);
  }
};
