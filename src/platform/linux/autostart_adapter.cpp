// Start at login: an XDG autostart entry that launches this executable with "--hidden".
#include <glib.h>

#include "lib/desktop/autostart.h"
#include "lib/desktop/facilities.h"
#include "platform/linux/facility_adapters.h"

namespace vesmaro::platform {
namespace {

// The packaged build's entry names the installed executable (also when it runs from somewhere else, as when
// a test starts it from an unpacked package); the stand-alone one names the running file.
std::string executable_path(const Host& host) {
  if (host.settings.identity.installed_by_package_manager()) return app::kPackagedExecutable;
  if (gchar* target = g_file_read_link("/proc/self/exe", nullptr)) {
    std::string path = target;
    g_free(target);
    return path;
  }
  return host.settings.identity.product_name;
}

}  // namespace

void register_autostart(Host& host) {
  auto dir = desktop::Autostart::default_dir();
  if (!dir) {
    g_warning("start at login is unavailable: neither XDG_CONFIG_HOME nor HOME is set");
    return;
  }
  desktop::register_autostart_facility(
      *host.bridge, std::make_shared<desktop::Autostart>(*dir, host.settings.identity.identifier,
                                                         host.settings.identity.product_name, executable_path(host)));
}

}  // namespace vesmaro::platform
