// Deep links: the links the app was started with, and the ones later launches hand over on the session bus.
#include <glib.h>

#include "lib/desktop/facilities.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/single_instance.h"

namespace vesmaro::platform {

std::optional<int> hand_off_to_running_instance(Host& host) {
  host.instance = std::make_unique<SingleInstance>(host.settings.identity.identifier + ".instance");
  switch (host.instance->role()) {
    case SingleInstance::Role::Primary: return std::nullopt;
    case SingleInstance::Role::Alone:
      g_warning("running without a single-instance hand-off: %s", host.instance->problem().c_str());
      host.instance.reset();
      return std::nullopt;
    case SingleInstance::Role::Secondary: {
      // The running instance neither shows nor focuses its window for this.
      const bool handed = host.instance->forward(links_in_arguments(host.arguments, desktop::kDeepLinkScheme));
      host.instance.reset();
      return handed ? 0 : 1;
    }
  }
  return std::nullopt;
}

void register_deep_links(Host& host) {
  desktop::register_deep_link_facility(*host.bridge, links_in_arguments(host.arguments, desktop::kDeepLinkScheme));
  if (host.instance) {
    host.instance->on_links(
        [&host](std::vector<std::string> links) { desktop::deliver_deep_links(*host.bridge, links); });
  }
}

}  // namespace vesmaro::platform
