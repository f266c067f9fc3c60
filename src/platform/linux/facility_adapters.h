#pragma once
// The Linux adapters behind the portable facilities, one file each: deep links and the single-instance
// hand-off, notifications, global shortcuts, start at login, attachment transfer and the tray. Each
// register_* runs once before the window exists (facilities.cpp calls them in start-up order).

#include <optional>

#include "platform/linux/host.h"

namespace vesmaro::platform {

// First thing at start-up (before GTK): when Vesmaro already runs in this session, hands it the links
// among our arguments and returns the exit code of this launch. Otherwise this process becomes the one
// that receives the links of later launches (deep_link_adapter.cpp).
std::optional<int> hand_off_to_running_instance(Host& host);
void register_deep_links(Host& host);

void register_notifications(Host& host);     // notification_adapter.cpp
void register_global_shortcuts(Host& host);  // shortcut_adapter.cpp
void register_autostart(Host& host);         // autostart_adapter.cpp
void register_transfers(Host& host);         // transfer_adapter.cpp
void register_webview(Host& host);           // webview_adapter.cpp: the web view's caches

// sync_tray_menu_state (tray_adapter.cpp); the tray itself is built by setup_tray in the setup step.
void register_tray_commands(Host& host);
// Builds the tray icon and its menu. False when it cannot be built.
bool setup_tray(Host& host);

}  // namespace vesmaro::platform
