#pragma once
// Attachment transfer, external links and the tray on Linux.

#include "platform/linux/host.h"

namespace vesmaro::platform {

// Registers upload_presigned_post, download_attachment_to_path, open_external_url and sync_tray_menu_state.
void registerTransferAndTray(Host& host);

// Builds the tray icon and its menu (setup step). False when it cannot be built.
bool setupTray(Host& host);

// Leaves the event loop and ends the process with code 0, even while transfers or dialogs are pending.
void quitApplication(int code);

}  // namespace vesmaro::platform
