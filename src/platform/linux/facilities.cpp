// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "platform/linux/desktop_features.h"
#include "platform/linux/desktop_glue.h"
#include "platform/linux/host.h"

#include "lib/secrets/refresh_token_bridge.h"
#include "lib/updater/register.h"
#include "platform/linux/secret_store_libsecret.h"

namespace vesmaro::platform {

void registerFacilities(Host& host) {
  registerDeepLinks(host);
  registerNotifications(host);
  registerGlobalShortcuts(host);
  registerAutostart(host);
  secrets::register_refresh_token_commands(
      *host.bridge, linux_platform::make_libsecret_store(host.settings.identity.identifier));
  registerTransferAndTray(host);
  updater::register_update_commands(*host.bridge, host.settings,
                                    [](const std::string& text) { g_warning("%s", text.c_str()); });
}

bool setupStep(Host& host) {
  if (!setupTray(host)) return false;
  return true;
}

}  // namespace vesmaro::platform
