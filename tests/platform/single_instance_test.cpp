/*
 * Plays two launches of the application inside one process, using separate bus connections to
 * compete for one name. The first instance becomes primary and receives links or show requests
 * while the test turns the main loop; the second becomes secondary and sends them from a worker
 * thread. Both halves have to run at once, because the sender waits for an answer that the main
 * loop produces. The last test checks how links are picked from command-line arguments, without a
 * bus.
 */
#include "platform/linux/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

using vesmaro::platform::links_in_arguments;
using vesmaro::platform::SingleInstance;
using Role = SingleInstance::Role;

namespace {

constexpr const char* kName = "com.dorv.vesmaro.beta.test";

// A connection of its own, as a second process would have.
GDBusConnection* new_connection() {
  // g_bus_get_sync would return the connection already shared by this process, and the bus would
  // then see both instances as one client. Opening the address directly gives a separate unique
  // name. The caller owns the returned connection.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  return connection;
}

TEST(SingleInstance, ALaterLaunchHandsItsLinksToTheFirstOnTheMainThread) {
  SingleInstance first(kName);
  ASSERT_EQ(first.role(), Role::Primary) << first.problem();
  std::vector<std::vector<std::string>> received;
  std::thread::id handler_thread;
  first.on_links([&](std::vector<std::string> links) {
    handler_thread = std::this_thread::get_id();
    received.push_back(std::move(links));
  });

  GDBusConnection* other = new_connection();
  ASSERT_NE(other, nullptr);
  {
    SingleInstance second(kName, other);
    EXPECT_EQ(second.role(), Role::Secondary);
    // The later launch blocks on its call while the first one serves it from its main loop.
    auto sent = std::async(std::launch::async, [&] { return second.forward({"vesmaro://invite/ABC123"}); });
    ASSERT_TRUE(vesmaro::testing::pump_until([&] { return !received.empty(); }));
    EXPECT_TRUE(sent.get());
  }
  g_object_unref(other);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], std::vector<std::string>{"vesmaro://invite/ABC123"});
  // The handler must run on the thread that turns the main loop, not on the worker that made the
  // call.
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
  EXPECT_FALSE(first.forward({"vesmaro://x"}));  // only a later launch forwards
}

TEST(SingleInstance, ALaterLaunchWithoutLinksAsksTheFirstToShowItsWindow) {
  SingleInstance first(kName);
  ASSERT_EQ(first.role(), Role::Primary) << first.problem();
  std::vector<std::string> shown;
  bool links = false;
  first.on_show([&](const std::string& startup_id) { shown.push_back(startup_id); });
  first.on_links([&](std::vector<std::string>) { links = true; });

  GDBusConnection* other = new_connection();
  ASSERT_NE(other, nullptr);
  {
    SingleInstance second(kName, other);
    ASSERT_EQ(second.role(), Role::Secondary);
    // The text given to show has to arrive unchanged as the startup id.
    auto asked = std::async(std::launch::async, [&] { return second.show("launcher-42_TIME123"); });
    ASSERT_TRUE(vesmaro::testing::pump_until([&] { return !shown.empty(); }));
    EXPECT_TRUE(asked.get());
  }
  g_object_unref(other);
  EXPECT_EQ(shown, std::vector<std::string>{"launcher-42_TIME123"});
  // A plain show request must not be reported as a delivery of links, not even an empty one.
  EXPECT_FALSE(links);
  EXPECT_FALSE(first.show(""));  // only a later launch asks
}

TEST(SingleInstance, TheNameIsFreeAgainWhenTheFirstEnds) {
  // Connection a stays open until the end of the test, so the name has to be given up by the
  // destructor of first and not by a disconnect.
  GDBusConnection* a = new_connection();
  GDBusConnection* b = new_connection();
  {
    SingleInstance first(kName, a);
    ASSERT_EQ(first.role(), Role::Primary);
  }
  SingleInstance next(kName, b);
  EXPECT_EQ(next.role(), Role::Primary);
  g_object_unref(a);
  g_object_unref(b);
}

TEST(LinksInArguments, KeepsOnlyLinksOfTheScheme) {
  const std::vector<std::string> arguments = {
      "--hidden", "vesmaro://invite/A", "https://x.test/", "VESMARO:auth?code=1",
      "vesmaro:", "vesmarox://y",       "notes.txt"};
  EXPECT_EQ(links_in_arguments(arguments, "vesmaro"),
            (std::vector<std::string>{"vesmaro://invite/A", "VESMARO:auth?code=1"}));
  EXPECT_TRUE(links_in_arguments({}, "vesmaro").empty());
}

}  // namespace
