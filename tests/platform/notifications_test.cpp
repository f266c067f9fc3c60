/*
 * Checks what a desktop notification looks like on the session bus, by starting a mock
 * notification service as a child process and reading back the calls it recorded. The notifier
 * sends, the mock stores the arguments, and notify_calls unpacks them into plain strings for
 * comparison. Constructing the mock waits until its bus name appears and destroying it waits until
 * the name is gone, so tests can start one after another. The first test also relies on no
 * notification service being present when it begins.
 */
#include "platform/linux/notifications.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support.h"

using vesmaro::platform::DesktopNotifier;
using vesmaro::platform::NotificationError;
using vesmaro::platform::NotificationIdentity;

namespace {

const NotificationIdentity kIdentity{"Vesmaro", "com.dorv.vesmaro.beta", ""};

// Asks the bus itself, so the question does not start or disturb the service. A failed call counts
// as "no owner".
bool name_has_owner(const char* name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // The call gives up after 2000 ms, and a null answer leaves owned at FALSE.
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                 G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (answer) {
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
  }
  g_object_unref(bus);
  return owned;
}

// A stand-in notification service (python3-dbusmock) that records every call it receives.
class FakeNotificationService {
 public:
  explicit FakeNotificationService(const std::string& capabilities = "") {
    // Debian's interpreter: python3-dbusmock is installed for it, not for others on PATH.
    std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"};
    if (!capabilities.empty()) {
      argv.push_back("--parameters");
      argv.push_back("{\"capabilities\": \"" + capabilities + "\"}");
    }
    // The raw pointers refer to the strings in argv, so argv must stay unchanged until the spawn
    // call returns. The closing null marks the end of the argument list.
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    GError* error = nullptr;
    started_ = g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid_, &error);
    if (error) g_error_free(error);
    // When the spawn fails the wait is skipped. Otherwise up to 15 seconds are allowed for the
    // interpreter to start and claim the name.
    ready_ = started_ && vesmaro::testing::pump_until([] { return name_has_owner("org.freedesktop.Notifications"); },
                                                      std::chrono::seconds(15));
  }
  bool ready() const { return ready_; }
  ~FakeNotificationService() {
    if (started_) {
      kill(pid_, SIGTERM);
      g_spawn_close_pid(pid_);
      // SIGTERM returns at once, so this waits for the name to vanish; otherwise the next mock
      // could take the old owner for itself.
      vesmaro::testing::pump_until([] { return !name_has_owner("org.freedesktop.Notifications"); });
    }
  }

  struct NotifyCall {
    std::string app_name, icon, summary, body, desktop_entry;
  };
  // Returns the recorded Notify calls in the mock's order and skips other methods. A failed query
  // gives an empty list, which callers notice through the size check.
  std::vector<NotifyCall> notify_calls() const {
    std::vector<NotifyCall> calls;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock", "GetCalls",
        nullptr, G_VARIANT_TYPE("(a(tsav))"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    g_object_unref(bus);
    if (!answer) return calls;
    GVariant* list = g_variant_get_child_value(answer, 0);
    for (gsize i = 0; i < g_variant_n_children(list); ++i) {
      GVariant* call = g_variant_get_child_value(list, i);
      const gchar* method = nullptr;
      GVariant* args = nullptr;
      // "&s" borrows the method name from call, so it is valid only until call is released; "@av"
      // hands out a new reference that needs its own unref.
      g_variant_get(call, "(t&s@av)", nullptr, &method, &args);
      if (g_strcmp0(method, "Notify") == 0) {
        // Arguments arrive wrapped in variants, so reading one takes two steps: fetch the box,
        // then the value inside. The text is copied before both are released.
        auto text = [&](gsize index) {
          GVariant* boxed = g_variant_get_child_value(args, index);
          GVariant* value = g_variant_get_variant(boxed);
          std::string out = g_variant_get_string(value, nullptr);
          g_variant_unref(value);
          g_variant_unref(boxed);
          return out;
        };
        // Index 1 is the numeric id of a notification to replace, which text could not read, and 5
        // is the list of actions. The hints dictionary follows at 6.
        NotifyCall c{text(0), text(2), text(3), text(4), ""};
        GVariant* boxed = g_variant_get_child_value(args, 6);
        GVariant* hints = g_variant_get_variant(boxed);
        const gchar* entry = nullptr;
        // The string is borrowed from hints and has to be copied before hints is released. Without
        // the hint, desktop_entry stays empty.
        if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) c.desktop_entry = entry;
        g_variant_unref(hints);
        g_variant_unref(boxed);
        calls.push_back(c);
      }
      g_variant_unref(args);
      g_variant_unref(call);
    }
    g_variant_unref(list);
    g_variant_unref(answer);
    return calls;
  }

 private:
  GPid pid_ = 0;
  bool started_ = false;
  bool ready_ = false;
};

// One notifier lives through the arrival and the departure of the service, so an answer remembered
// from its construction would fail here.
TEST(DesktopNotifier, PermissionFollowsWhetherAServiceIsOnTheBus) {
  DesktopNotifier notifier(kIdentity);
  EXPECT_FALSE(notifier.service_available());
  EXPECT_THROW(notifier.notify("t", "b"), NotificationError);
  {
    FakeNotificationService service;
    ASSERT_TRUE(service.ready());
    EXPECT_TRUE(notifier.service_available());
  }
  EXPECT_FALSE(notifier.service_available());
}

TEST(DesktopNotifier, SendsTitleBodyAndTheApplicationIdentity) {
  struct Case {
    const char* capabilities;
    const char* title;
    const char* body;
    const char* sent_body;
  };
  // The same markup is expected escaped, "<b>" as "&lt;b&gt;", when no capabilities are passed,
  // and untouched when the service lists just "body": a server that does not interpret markup
  // would show the entities literally.
  const Case cases[] = {
      {"", "Ada · Tide", "#general: hi", "#general: hi"},
      {"", "Ada", "a <b>bold</b> & plain", "a &lt;b&gt;bold&lt;/b&gt; &amp; plain"},
      {"body", "Ada", "a <b>bold</b> & plain", "a <b>bold</b> & plain"},
  };
  for (const Case& c : cases) {
    // A new mock for each row starts with an empty call list, which is what makes the count of
    // exactly one below meaningful.
    FakeNotificationService service(c.capabilities);
    ASSERT_TRUE(service.ready());
    DesktopNotifier notifier(kIdentity);
    EXPECT_GT(notifier.notify(c.title, c.body), 0u);
    const auto calls = service.notify_calls();
    ASSERT_EQ(calls.size(), 1u) << c.body;
    EXPECT_EQ(calls[0].app_name, "Vesmaro");
    EXPECT_EQ(calls[0].desktop_entry, "com.dorv.vesmaro.beta");
    EXPECT_EQ(calls[0].summary, c.title);
    EXPECT_EQ(calls[0].body, c.sent_body) << "capabilities: " << c.capabilities;
  }
}

}  // namespace
