// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "platform/linux/host.h"

#include "lib/updater/register.h"

namespace vesmaro::platform {

void registerFacilities(Host& host) {
  // deep links, notifications, global shortcuts, start at login, updates: registered by their areas.
  updater::register_update_commands(*host.bridge, host.settings,
                                    [](const std::string& text) { g_warning("%s", text.c_str()); });
}

bool setupStep(Host& host) {
  (void)host;
  // the tray: built by its area; a failure returns false.
  return true;
}

}  // namespace vesmaro::platform
