// Attachment transfer and external links: the system save dialog and the system opener.
#include <chrono>
#include <cstdlib>

#include "lib/app/settings.h"
#include "lib/links/open_url.h"
#include "lib/transfer/commands.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/main_window.h"
#include "platform/linux/proxy_settings.h"
#include "platform/linux/save_dialog.h"

namespace vesmaro::platform {

void register_transfers(Host& host) {
  // Tests of a stalled hand-over wait a moment instead of the usual bound (development builds only).
  if (const char* stall = std::getenv("VESMARO_STAGED_STALL_MS"); app::kDevelopmentBuild && stall && *stall) {
    host.staged_files.set_stall(std::chrono::milliseconds(std::strtoul(stall, nullptr, 10)));
  }
  host.save_dialog = std::make_unique<GtkSaveDialog>(
      post_to_main, [&host]() -> GtkWindow* { return host.window ? host.window->gtk() : nullptr; });
  transfer::TransferSettings settings = transfer::default_transfer_settings();
  settings.proxy = desktop_proxy_resolver();
  transfer::register_transfer_commands(*host.bridge, *host.save_dialog, links::system_url_opener(), host.staged_files,
                                       std::move(settings));
}

}  // namespace vesmaro::platform
