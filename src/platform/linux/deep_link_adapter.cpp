// Deep links and reachability: the links the app was started with, and what later launches hand over on the
// session bus (their links, or without links a request to show the window).
#include <glib.h>

#include <cstdlib>

#include "lib/desktop/facilities.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/main_window.h"
#include "platform/linux/single_instance.h"

namespace vesmaro::platform {
namespace {

// The id a launcher gave this launch for startup notification (X11) or activation (Wayland); it lets the
// running window take the focus in this launch's name.
std::string launch_startup_id() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    if (const char* id = std::getenv(name); id && *id) return id;
  }
  return {};
}

}  // namespace

std::optional<int> hand_off_to_running_instance(Host& host) {
  host.instance = std::make_unique<SingleInstance>(host.settings.identity.identifier + ".instance");
  switch (host.instance->role()) {
    case SingleInstance::Role::Primary: return std::nullopt;
    case SingleInstance::Role::Alone:
      g_warning("running without a single-instance hand-off: %s", host.instance->problem().c_str());
      host.instance.reset();
      return std::nullopt;
    case SingleInstance::Role::Secondary: {
      // Links go to the running page in the background; a plain launch brings the window back (a desktop
      // without a tray has no other way to reach it). A start at login while Vesmaro runs does nothing.
      const auto links = links_in_arguments(host.arguments, desktop::kDeepLinkScheme);
      bool handed = true;
      if (!links.empty()) {
        handed = host.instance->forward(links);
      } else if (!host.options.hidden) {
        handed = host.instance->show(launch_startup_id());
      }
      host.instance.reset();
      return handed ? 0 : 1;
    }
  }
  return std::nullopt;
}

void register_deep_links(Host& host) {
  auto deliver =
      desktop::register_deep_link_facility(*host.bridge, links_in_arguments(host.arguments, desktop::kDeepLinkScheme));
  if (!host.instance) return;
  host.instance->on_links([deliver](std::vector<std::string> links) { deliver(links); });
  host.instance->on_show([&host](const std::string& startup_id) {
    if (host.window) host.window->present_for_launch(startup_id);
  });
}

}  // namespace vesmaro::platform
