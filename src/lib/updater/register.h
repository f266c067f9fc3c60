#pragma once

#include <functional>
#include <string>

#include "lib/app/settings.h"
#include "lib/bridge/bridge.h"
#include "lib/transfer/proxy.h"

namespace vesmaro::updater {

// Registers `check_for_app_update` and `install_app_update` (blocking pool). Each call builds its checker
// from `settings` afresh; progress goes to every page as "vesmaro://updater-progress". Manifest and package
// requests take the desktop's proxy from `proxy`.
void register_update_commands(bridge::Bridge& bridge, app::Settings settings,
                              std::function<void(const std::string&)> warn, transfer::ProxyResolver proxy = {});

}  // namespace vesmaro::updater
