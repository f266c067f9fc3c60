// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "platform/linux/host.h"

#include "lib/secrets/refresh_token_bridge.h"
#include "platform/linux/secret_store_libsecret.h"

namespace vesmaro::platform {

void registerFacilities(Host& host) {
  secrets::register_refresh_token_commands(
      *host.bridge, linux_platform::make_libsecret_store(host.settings.identity.identifier));
  // deep links, notifications, global shortcuts, start at login, updates: registered by their areas.
}

bool setupStep(Host& host) {
  (void)host;
  // the tray: built by its area; a failure returns false.
  return true;
}

}  // namespace vesmaro::platform
