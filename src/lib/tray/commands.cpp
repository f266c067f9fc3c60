/*
 * Lets the page sync the tray menu; state is called on each command, not at registration, so a
 * menu created later is found and a missing one raises kSyncFailure.
 */
#include "lib/tray/commands.h"

namespace vesmaro::tray {
void register_tray_commands(bridge::Bridge& bridge, std::function<const TrayMenuState*()> state) {
  bridge.command("sync_tray_menu_state", bridge::Run::Main, [state](bridge::Call& call) -> bridge::Json {
    bool authenticated = call.arg<bool>("isAuthenticated");
    auto presence = call.arg<std::string>("presencePreference");
    const TrayMenuState* menu = state();
    if (!menu) throw bridge::Failure(kSyncFailure);
    menu->sync(authenticated, presence);
    return nullptr;
  });
}
}  // namespace vesmaro::tray
