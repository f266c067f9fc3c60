// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "platform/linux/desktop_glue.h"
#include "platform/linux/host.h"

#include "lib/secrets/refresh_token_bridge.h"
#include "platform/linux/secret_store_libsecret.h"

namespace vesmaro::platform {

void registerFacilities(Host& host) {
  registerDeepLinks(host);
  registerNotifications(host);
  registerGlobalShortcuts(host);
  registerAutostart(host);
  secrets::register_refresh_token_commands(
      *host.bridge, linux_platform::make_libsecret_store(host.settings.identity.identifier));
  // updates: registered by their area.
}

bool setupStep(Host& host) {
  (void)host;
  // the tray: built by its area; a failure returns false.
  return true;
}

}  // namespace vesmaro::platform
