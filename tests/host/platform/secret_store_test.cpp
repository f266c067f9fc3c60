// Runs against a real Secret Service: tests/host/platform/with-keyring.sh starts a private D-Bus session
// with an unlocked gnome-keyring-daemon; without VESMARO_TEST_KEYRING it checks the unavailable path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "platform/linux/secret_store_libsecret.h"

using vesmaro::bridge::Failure;
using vesmaro::platform::make_libsecret_store;

namespace {
// Only the variable's presence counts; even an empty value turns the keyring tests on.
bool have_keyring() { return std::getenv("VESMARO_TEST_KEYRING") != nullptr; }
bool have_silent_keyring() { return std::getenv("VESMARO_TEST_SILENT_KEYRING") != nullptr; }
}  // namespace

TEST(LibsecretStore, SetGetOverwriteDeleteAndMissing) {
  if (!have_keyring()) GTEST_SKIP() << "no Secret Service in this run";
  auto store = make_libsecret_store("com.dorv.vesmaro.test");
  // Clears what an earlier, interrupted run may have left in the keyring, so the next read really
  // tests a missing item.
  store->remove("refresh-token");
  EXPECT_EQ(store->get("refresh-token"), std::nullopt);
  store->set("refresh-token", "first");
  EXPECT_EQ(store->get("refresh-token"), "first");
  // Overwrites the item and also shows that text beyond ASCII survives the round trip.
  store->set("refresh-token", "second ğüşİ");
  EXPECT_EQ(store->get("refresh-token"), "second ğüşİ");
  EXPECT_EQ(store->get("other-item"), std::nullopt);
  store->remove("refresh-token");
  EXPECT_EQ(store->get("refresh-token"), std::nullopt);
  // The item is already gone; removing it again must not throw.
  store->remove("refresh-token");
}

TEST(LibsecretStore, ItemsOfAnotherIdentityStaySeparate) {
  if (!have_keyring()) GTEST_SKIP() << "no Secret Service in this run";
  auto ours = make_libsecret_store("com.dorv.vesmaro.test");
  auto theirs = make_libsecret_store("com.example.other");
  ours->set("refresh-token", "ours");
  // Both identities use the same item name. Removing it for one must leave the other's value
  // alone, which the two reads below confirm.
  theirs->remove("refresh-token");
  EXPECT_EQ(theirs->get("refresh-token"), std::nullopt);
  EXPECT_EQ(ours->get("refresh-token"), "ours");
  ours->remove("refresh-token");
}

TEST(LibsecretStore, NoSecretServiceIsReportedAsUnavailable) {
  // Skipped in the silent run too, because there a service owns the name but does not answer,
  // which is the case of the next test.
  if (have_keyring() || have_silent_keyring()) GTEST_SKIP() << "a Secret Service name is owned";
  auto store = make_libsecret_store("com.dorv.vesmaro.test");
  try {
    store->set("refresh-token", "x");
    FAIL() << "set succeeded without a Secret Service";
  } catch (const vesmaro::bridge::Failure& error) {
    EXPECT_STREQ(error.what(), "Sistem anahtarlığına ulaşılamadı.");
  }
}

TEST(LibsecretStore, AKeyringThatNeverAnswersIsGivenUpOn) {
  if (!have_silent_keyring()) GTEST_SKIP() << "no silent Secret Service in this run";
  // The short limit of 300 ms keeps the test quick, as each of the three calls has to run into it.
  auto store = make_libsecret_store("com.dorv.vesmaro.test", std::chrono::milliseconds(300));
  const std::function<void()> calls[] = {[&] { store->get("refresh-token"); },
                                         [&] { store->set("refresh-token", "x"); },
                                         [&] { store->remove("refresh-token"); }};
  for (const auto& call : calls) {
    try {
      call();
      // ADD_FAILURE() records the failure without returning, so the remaining operations are still
      // tried; FAIL() would leave the test at the first one.
      ADD_FAILURE() << "a call to a silent keyring succeeded";
    } catch (const vesmaro::bridge::Failure& error) {
      EXPECT_STREQ(error.what(), "Sistem anahtarlığına ulaşılamadı.");
    }
  }
}
