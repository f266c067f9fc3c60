#pragma once
// Start-up hooks of the desktop glue: single instance and deep links, notifications, global shortcuts and
// start at login.

#include <optional>

#include "platform/linux/host.h"

namespace vesmaro::platform {

// First thing at start-up (before GTK): when Vesmaro already runs in this session, hands it the links
// among our arguments and returns the exit code of this launch. Otherwise this process becomes the one
// that receives the links of later launches.
std::optional<int> handOffToRunningInstance(Host& host);

void registerDeepLinks(Host& host);
void registerNotifications(Host& host);
void registerGlobalShortcuts(Host& host);
void registerAutostart(Host& host);

}  // namespace vesmaro::platform
