// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "platform/linux/desktop_features.h"
#include "platform/linux/host.h"

namespace vesmaro::platform {

void registerFacilities(Host& host) {
  // deep links, notifications, global shortcuts, start at login, updates: registered by their areas.
  registerTransferAndTray(host);
}

bool setupStep(Host& host) {
  if (!setupTray(host)) return false;
  return true;
}

}  // namespace vesmaro::platform
