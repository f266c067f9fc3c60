// The tray: icon, menu and the sync command, on top of the portable tray logic.
#include "platform/linux/tray_adapter.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "lib/transfer/http_client.h"
#include "lib/tray/commands.h"
#include "platform/linux/app_icon.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/main_window.h"

namespace vesmaro::platform {

namespace {

// The tray shows the application's icon at 32 px, as ARGB rows.
TrayIconImage tray_icon() {
  constexpr int kSize = 32;
  TrayIconImage icon{kSize, kSize, std::vector<unsigned char>(kSize * kSize * 4)};
  GdkPixbuf* pixbuf = draw_app_icon(kSize);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Rows in a pixbuf can be padded, so the source offset uses the rowstride, while the output
      // is packed: x = 1, y = 2 lands at byte (2 * 32 + 1) * 4 = 260.
      const guchar* p = px + y * stride + x * channels;
      unsigned char* out = &icon.argb[(y * kSize + x) * 4];
      // The pixbuf holds R, G, B and perhaps alpha; the item wants alpha first, and a
      // three-channel picture counts as opaque.
      out[0] = channels == 4 ? p[3] : 255;
      out[1] = p[0];
      out[2] = p[1];
      out[3] = p[2];
    }
  }
  g_object_unref(pixbuf);
  return icon;
}

}  // namespace

void TrayAdapter::show_main_window() { platform::show_main_window(host_); }

void TrayAdapter::hide_main_window() {
  if (host_.window) host_.window->hide();
}

// No value means there is no window at all, which callers can tell apart from a hidden or
// minimized one.
std::optional<tray::WindowState> TrayAdapter::main_window_state() {
  if (!host_.window) return std::nullopt;
  return tray::WindowState{host_.window->is_visible(), host_.window->is_minimized()};
}

void TrayAdapter::emit_event(const std::string& event, const std::string& payload_json) {
  host_.bridge->emit(event, bridge::Json::parse(payload_json));
}

void TrayAdapter::request_exit(int code) { quit_application(code); }

bool TrayAdapter::start() {
  // Both callbacks capture this, so the adapter must stay at its address for as long as item_ can
  // call them.
  item_ = std::make_unique<StatusNotifierTray>(
      host_.settings.identity.identifier, tray::kTrayTooltip, tray_icon(), tray::tray_menu_layout(),
      StatusNotifierTray::Callbacks{[this](const std::string& id) { tray::handle_menu_event(*this, id); },
                                    [this] { tray::handle_primary_click(*this); }});
  std::string error;
  if (!item_->start(error)) {
    g_warning("tray: %s", error.c_str());
    return false;
  }
  auto submenu = item_->entry(tray::kPresenceSubmenuId);
  auto logout = item_->entry("logout");
  auto online = item_->entry("presence_online");
  auto idle = item_->entry("presence_idle");
  auto dnd = item_->entry("presence_dnd");
  auto offline = item_->entry("presence_offline");
  // state_ is set only once all six entries are found; until then menu_state() gives null.
  if (!submenu || !logout || !online || !idle || !dnd || !offline) return false;
  state_ = std::make_unique<tray::TrayMenuState>(submenu, logout, online, idle, dnd, offline,
                                                 [](const std::string& w) { g_warning("%s", w.c_str()); });
  return true;
}

void quit_application(int code) {
  transfer::cancel_all_transfers();
  // With no main loop running, gtk_main_quit() would have nothing to leave, so the process ends
  // here at once.
  if (gtk_main_level() == 0) _exit(code);
  gtk_main_quit();
  // The loop is left now; if clean-up then waits on work that cannot finish (a dialog nobody will answer),
  // the process still ends with the requested code.
  std::thread([code] {
    // A clean-up that finishes within three seconds ends the process first, and this detached
    // thread goes with it.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    _exit(code);
  }).detach();
}

void register_tray_commands(Host& host) {
  // The lambda reads host.tray on each call, so the commands can be registered before the tray
  // exists and get null until then.
  tray::register_tray_commands(*host.bridge, [&host] { return host.tray ? host.tray->menu_state() : nullptr; });
}

bool setup_tray(Host& host) {
  // The adapter stays in host.tray even when start() fails; its menu_state() is then null.
  host.tray = std::make_unique<TrayAdapter>(host);
  return host.tray->start();
}

}  // namespace vesmaro::platform
