#pragma once
// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications). Safe to use from any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace vesmaro::platform {

class NotificationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NotificationIdentity {
  std::string app_name;       // shown by the service as the sender ("Vesmaro")
  std::string desktop_entry;  // the desktop entry's base name, which services use for icon and settings
  std::string icon;           // icon name or file path; may be empty
};

class DesktopNotifier {
 public:
  // `connection` null: the session bus, connected on first use.
  explicit DesktopNotifier(NotificationIdentity identity, GDBusConnection* connection = nullptr);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Whether a notification service runs on the bus or can be started by it.
  bool service_available();
  // Shows one notification; returns the service's id for it. Throws NotificationError.
  std::uint32_t notify(const std::string& title, const std::string& body);

 private:
  GDBusConnection* bus();
  // Whether the service reads the body as markup (then the page's plain text is escaped).
  bool body_markup(GDBusConnection* connection);

  NotificationIdentity identity_;
  GDBusConnection* connection_ = nullptr;
  std::optional<bool> body_markup_;
  std::mutex mutex_;
};

}  // namespace vesmaro::platform
