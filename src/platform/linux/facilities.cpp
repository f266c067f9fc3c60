// Where each host facility hooks into start-up. Keep one call per facility, in start-up order.
#include "lib/secrets/refresh_token_bridge.h"
#include "lib/updater/register.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/host.h"
#include "platform/linux/proxy_settings.h"
#include "platform/linux/secret_store_libsecret.h"
#include "platform/linux/voice_engine.h"

namespace vesmaro::platform {

// Wires the host's facilities to the bridge in two phases: registration before the window exists,
// then the tray once it does; host.bridge must already be set, since it is dereferenced here.
void register_facilities(Host& host) {
  register_deep_links(host);
  register_notifications(host);
  register_global_shortcuts(host);
  register_autostart(host);
  secrets::register_refresh_token_commands(*host.bridge, make_libsecret_store(host.settings.identity.identifier));
  register_transfers(host);
  register_webview(host);
  register_tray_commands(host);
  // The updater's text goes through "%s" so that a percent sign in it is not read as a format
  // directive.
  updater::register_update_commands(
      *host.bridge, host.settings, [](const std::string& text) { g_warning("%s", text.c_str()); },
      desktop_proxy_resolver());
  register_voice(host);
}

// A tray that cannot be built therefore stops start-up.
bool setup_step(Host& host) { return setup_tray(host); }

}  // namespace vesmaro::platform
