// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "platform/linux/desktop_glue.h"
#include "platform/linux/host.h"

namespace vesmaro::platform {

void registerFacilities(Host& host) {
  registerDeepLinks(host);
  registerNotifications(host);
  registerGlobalShortcuts(host);
  registerAutostart(host);
  // updates: registered by their area.
}

bool setupStep(Host& host) {
  (void)host;
  // the tray: built by its area; a failure returns false.
  return true;
}

}  // namespace vesmaro::platform
