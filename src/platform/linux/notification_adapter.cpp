// Notifications: the page's notification object shows them through the session's notification service.
#include "lib/desktop/facilities.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/notifications.h"

namespace vesmaro::platform {
namespace {

// Adapts DesktopNotifier to the interface the notification facility expects. Nothing is caught
// here, so a NotificationError from show() reaches the facility.
class SessionNotifications : public desktop::NotificationService {
 public:
  explicit SessionNotifications(const app::Settings& settings)
      : notifier_({settings.identity.product_name, settings.identity.identifier, ""}) {}
  bool available() override { return notifier_.service_available(); }
  void show(const std::string& title, const std::string& body) override { notifier_.notify(title, body); }

 private:
  DesktopNotifier notifier_;
};

}  // namespace

// The shared pointer hands the service to the facility, which keeps the notifier alive together
// with its bus connection and remembered capabilities.
void register_notifications(Host& host) {
  desktop::register_notification_facility(*host.bridge, std::make_shared<SessionNotifications>(host.settings));
}

}  // namespace vesmaro::platform
