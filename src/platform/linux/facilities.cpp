// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "platform/linux/host.h"

namespace vesmaro::platform {

void registerFacilities(Host& host) {
  (void)host;
  // deep links, notifications, global shortcuts, start at login, updates: registered by their areas.
}

bool setupStep(Host& host) {
  (void)host;
  // the tray: built by its area; a failure returns false.
  return true;
}

}  // namespace vesmaro::platform
