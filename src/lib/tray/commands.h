#pragma once

#include <functional>

#include "lib/bridge/bridge.h"
#include "lib/tray/tray_menu.h"

namespace vesmaro::tray {
// Registers sync_tray_menu_state; it runs at once on the main thread. `state` gives the registered
// TrayMenuState, or nullptr before the tray exists.
void register_tray_commands(bridge::Bridge& bridge, std::function<const TrayMenuState*()> state);
}  // namespace vesmaro::tray
