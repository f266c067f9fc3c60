/*
 * Joins the session's single instance, notifications, shortcuts and autostart to the bridge's
 * facilities. handOffToRunningInstance runs first and decides whether this launch goes on;
 * registerDeepLinks then uses the instance it left in g_instance. The small classes adapt the
 * Linux notifier and shortcut code to the portable service interfaces, and the bridge facilities
 * share ownership of them.
 */
#include "platform/linux/desktop_glue.h"

#include <glib.h>

#include <memory>

#include "lib/desktop/autostart.h"
#include "lib/desktop/facilities.h"
#include "platform/linux/global_shortcuts.h"
#include "platform/linux/notifications.h"
#include "platform/linux/single_instance.h"

namespace vesmaro::platform {
namespace {

using linux_platform::DesktopNotifier;
using linux_platform::GlobalShortcuts;
using linux_platform::SingleInstance;

// Stays set after the hand-off when this process goes on running, as it has to keep receiving
// links from later launches. It is null before the hand-off and after a Secondary has forwarded
// its links.
std::unique_ptr<SingleInstance> g_instance;

class SessionNotifications : public desktop::NotificationService {
 public:
  explicit SessionNotifications(const app::Settings& settings)
      : notifier_({settings.identity.productName, settings.identity.identifier, ""}) {}
  bool available() override { return notifier_.service_available(); }
  void show(const std::string& title, const std::string& body) override { notifier_.notify(title, body); }

 private:
  DesktopNotifier notifier_;
};

class X11Shortcuts : public desktop::ShortcutService {
 public:
  // The listener gets true for a press and false for any other state.
  void add(const std::string& shortcut, std::function<void(bool)> listener) override {
    shortcuts_.add(shortcut, [listener = std::move(listener)](GlobalShortcuts::State state) {
      listener(state == GlobalShortcuts::State::Pressed);
    });
  }
  bool remove(const std::string& shortcut) override { return shortcuts_.remove(shortcut); }
  bool has(const std::string& shortcut) const override { return shortcuts_.has(shortcut); }

 private:
  GlobalShortcuts shortcuts_;
};

// Reads the link to the running binary; if that fails, the product name stands in and is no longer
// a full path.
std::string executablePath(const Host& host) {
  if (gchar* target = g_file_read_link("/proc/self/exe", nullptr)) {
    std::string path = target;
    g_free(target);
    return path;
  }
  return host.settings.identity.productName;
}

}  // namespace

// An empty result means start-up goes on. A number is the exit code for this launch: 0 when the
// links were handed over, 1 when forwarding failed.
std::optional<int> handOffToRunningInstance(Host& host) {
  g_instance = std::make_unique<SingleInstance>(host.settings.identity.identifier + ".instance");
  switch (g_instance->role()) {
    case SingleInstance::Role::Primary:
      return std::nullopt;
    // Without a hand-off the app still starts; the instance is kept, but registerDeepLinks skips
    // it because its role is not Primary.
    case SingleInstance::Role::Alone:
      g_warning("running without a single-instance hand-off: %s", g_instance->problem().c_str());
      return std::nullopt;
    case SingleInstance::Role::Secondary: {
      // The running instance neither shows nor focuses its window for this.
      const bool handed = g_instance->forward(
          linux_platform::links_in_arguments(host.arguments, desktop::kDeepLinkScheme));
      g_instance.reset();
      return handed ? 0 : 1;
    }
  }
  return std::nullopt;
}

void registerDeepLinks(Host& host) {
  // Links from this launch's own arguments are given at registration; those of later launches
  // arrive through on_links below, which only a Primary listens to.
  desktop::registerDeepLinkFacility(*host.bridge,
                                    linux_platform::links_in_arguments(host.arguments, desktop::kDeepLinkScheme));
  if (g_instance && g_instance->role() == SingleInstance::Role::Primary) {
    g_instance->on_links([&host](std::vector<std::string> links) { desktop::deliverDeepLinks(*host.bridge, links); });
  }
}

void registerNotifications(Host& host) {
  desktop::registerNotificationFacility(*host.bridge, std::make_shared<SessionNotifications>(host.settings));
}

void registerGlobalShortcuts(Host& host) {
  desktop::registerGlobalShortcutFacility(*host.bridge, std::make_shared<X11Shortcuts>());
}

void registerAutostart(Host& host) {
  auto dir = Autostart::default_dir();
  // Autostart is optional, so a missing directory costs only this facility and start-up continues.
  if (!dir) {
    g_warning("start at login is unavailable: neither XDG_CONFIG_HOME nor HOME is set");
    return;
  }
  desktop::registerAutostartFacility(
      *host.bridge, std::make_shared<Autostart>(*dir, host.settings.identity.identifier,
                                                host.settings.identity.productName, executablePath(host)));
}

}  // namespace vesmaro::platform
