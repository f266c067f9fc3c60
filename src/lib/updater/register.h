#pragma once

#include <functional>
#include <string>

#include "lib/app/settings.h"
#include "lib/bridge/bridge.h"

namespace vesmaro::updater {

// Registers `check_for_app_update` and `install_app_update`. Each call builds its checker from
// `settings` afresh; progress goes to every page as "vesmaro://updater-progress".
void register_update_commands(bridge::Bridge& bridge, app::Settings settings,
                              std::function<void(const std::string&)> warn);

}  // namespace vesmaro::updater
