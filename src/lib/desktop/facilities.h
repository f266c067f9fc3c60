#pragma once
// The desktop facilities the page reaches through the bridge: notifications, deep links, start at login
// and global shortcuts. The operations are portable; the platform layer supplies the services below.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/bridge/bridge.h"
#include "lib/desktop/autostart.h"

namespace vesmaro::desktop {

inline constexpr const char* kDeepLinkScheme = "vesmaro";
inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

// The system notification service. Called on the bridge's worker threads.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual bool available() = 0;
  // Throws std::exception with a readable reason when the notification cannot be shown.
  virtual void show(const std::string& title, const std::string& body) = 0;
};

// System-wide shortcuts. Called on the main thread; listeners run on the main thread.
class ShortcutService {
 public:
  virtual ~ShortcutService() = default;
  // Throws std::exception with a readable reason when the shortcut cannot be grabbed.
  virtual void add(const std::string& shortcut, std::function<void(bool pressed)> listener) = 0;
  virtual bool remove(const std::string& shortcut) = 0;
  virtual bool has(const std::string& shortcut) const = 0;
};

// notification: notify, is_permission_granted, permission_state, request_permission; register_action_types
// and register_listener fail (no actions on this host).
void register_notification_facility(bridge::Bridge& bridge, std::shared_ptr<NotificationService> service);

// Takes the links a later launch hands over (main thread).
using DeepLinkSink = std::function<void(const std::vector<std::string>& links)>;

// deep-link: get_current answers the links of our scheme the app was opened with last: those of its own
// start, then those of each later launch (null when there are none). The returned sink keeps the links of our
// scheme among what it is given as the current ones and sends them as one "deep-link://new-url" event; while
// no page listens (the page is loading or reloading) the event waits for the first one that does. Nothing is
// sent when none of them is ours.
DeepLinkSink register_deep_link_facility(bridge::Bridge& bridge, std::vector<std::string> start_links);
bool is_deep_link(const std::string& text);

// autostart: is_enabled, enable, disable.
void register_autostart_facility(bridge::Bridge& bridge, std::shared_ptr<const Autostart> autostart);

// Sees each press and release of a shortcut the page registered (main thread), before the page's channel does;
// a grab that ends (unregister, the page reloading) counts as a release.
using ShortcutObserver = std::function<void(const std::string& shortcut, bool pressed)>;

// global-shortcut: register (`shortcuts`, `handler` channel) and unregister (`shortcuts`).
void register_global_shortcut_facility(bridge::Bridge& bridge, std::shared_ptr<ShortcutService> service,
                                       ShortcutObserver observer = {});

}  // namespace vesmaro::desktop
