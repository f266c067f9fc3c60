/*
 * Connects attachment transfer, link opening and the tray menu to the bridge, and ends the process
 * on request. One process-wide Runtime holds the save dialog, the tray host and the tray.
 * registerTransferAndTray fills the first two and registers the commands; setupTray then starts
 * the tray and creates the menu state those tray commands read. Tray clicks reach the window, the
 * bridge or quitApplication through LinuxTrayHost.
 */
#include "platform/linux/desktop_features.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "lib/assets/assets.h"
#include "lib/links/open_url.h"
#include "lib/transfer/commands.h"
#include "lib/transfer/http_client.h"
#include "lib/tray/commands.h"
#include "lib/tray/tray_menu.h"
#include "platform/linux/main_window.h"
#include "platform/linux/save_dialog.h"
#include "platform/linux/tray/status_notifier.h"

namespace vesmaro::platform {

namespace {

class LinuxTrayHost final : public tray::TrayHost {
 public:
  explicit LinuxTrayHost(Host& host) : host_(host) {}
  void show_main_window() override { showMainWindow(host_); }
  void hide_main_window() override {
    if (host_.window) host_.window->hide();
  }
  // Keeps "no window" apart from "hidden window": without a window, exists is false and the result
  // is empty; otherwise the result is the window's visibility.
  std::optional<bool> main_window_visible(bool& exists) override {
    exists = host_.window != nullptr;
    if (!exists) return std::nullopt;
    return host_.window->isVisible();
  }
  void emit_event(const std::string& event, const std::string& payload) override {
    host_.bridge->emit(event, bridge::Json::parse(payload));
  }
  void request_exit(int code) override { quitApplication(code); }
  const tray::TrayMenuState* menu_state() override { return state.get(); }

  // Stays null until setupTray has found every menu entry it needs, so menu_state() can return
  // null.
  std::unique_ptr<tray::TrayMenuState> state;

 private:
  Host& host_;
};

// Members are destroyed in reverse order, so the tray goes before the tray host that its callbacks
// point to.
struct Runtime {
  std::unique_ptr<GtkSaveDialog> dialog;
  std::unique_ptr<LinuxTrayHost> trayHost;
  std::unique_ptr<StatusNotifierTray> tray;
};

Runtime& runtime() {
  static Runtime r;
  return r;
}

// The tray shows the application's icon: the embedded favicon drawn at 32 px, or a plain accent disc
// when it cannot be drawn.
TrayIconImage trayIcon() {
  constexpr int size = 32;
  TrayIconImage icon{size, size, std::vector<unsigned char>(size * size * 4)};
  GdkPixbuf* pixbuf = nullptr;
  assets::Table table(assets::embeddedTable());
  if (const assets::Entry* entry = table.find("/favicon.svg")) {
    if (auto svg = assets::decompress(*entry)) {
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
      gdk_pixbuf_loader_set_size(loader, size, size);
      bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg->data()), svg->size(), nullptr);
      // Close runs even after a failed write, because a loader has to be closed before its last
      // reference is dropped; ok then keeps the earlier failure.
      ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
      GdkPixbuf* drawn = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
      // The loader owns the drawn pixbuf, so a reference of our own is taken before the loader is
      // released. Another size than 32 by 32 is refused, since the copy below reads exactly that
      // many pixels.
      if (drawn && gdk_pixbuf_get_width(drawn) == size && gdk_pixbuf_get_height(drawn) == size) pixbuf = GDK_PIXBUF(g_object_ref(drawn));
      g_object_unref(loader);
    }
  }
  if (pixbuf) {
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Rows are stepped by the stride, which may include padding beyond size * channels. The
        // source order is RGB or RGBA and the target is ARGB, so alpha moves to the front and is
        // 255 when the source has none.
        const guchar* p = px + y * stride + x * channels;
        unsigned char* out = &icon.argb[(y * size + x) * 4];
        out[0] = channels == 4 ? p[3] : 255;
        out[1] = p[0];
        out[2] = p[1];
        out[3] = p[2];
      }
    }
    g_object_unref(pixbuf);
    return icon;
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Distance from the pixel's centre to the icon's centre; alpha fades over the last pixel
      // before radius 15. At x=1, y=16 the distance is about 14.51, which gives alpha 0.49 and a
      // byte of 125; at x=0 it is above 15 and the pixel is transparent.
      double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
      double alpha = std::clamp(size / 2.0 - 1 - d, 0.0, 1.0);
      unsigned char* out = &icon.argb[(y * size + x) * 4];
      out[0] = static_cast<unsigned char>(alpha * 255);
      out[1] = 0x3f;
      out[2] = 0xd0;
      out[3] = 0xc9;
    }
  }
  return icon;
}

}  // namespace

void quitApplication(int code) {
  cancel_all_transfers();
  // With no main loop running there is nothing to leave, so the process ends at once, without
  // destructors or exit handlers.
  if (gtk_main_level() == 0) _exit(code);
  gtk_main_quit();
  // The loop is left now; if clean-up then waits on work that cannot finish (a dialog nobody will answer),
  // the process still ends with the requested code.
  std::thread([code] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    _exit(code);
  }).detach();
}

void registerTransferAndTray(Host& host) {
  auto& r = runtime();
  // The parent window is looked up each time it is asked for, because it may not exist yet at
  // registration. The lambda holds host by reference, so host must outlive the dialog.
  r.dialog = std::make_unique<GtkSaveDialog>(postToMain, [&host]() -> GtkWindow* {
    return host.window ? host.window->gtk() : nullptr;
  });
  register_transfer_commands(*host.bridge, *r.dialog, system_url_opener());
  r.trayHost = std::make_unique<LinuxTrayHost>(host);
  // Reads the state on each call instead of capturing it, since setupTray creates it later; until
  // then the commands get null.
  tray::register_tray_commands(*host.bridge, [] { return runtime().trayHost ? runtime().trayHost->state.get() : nullptr; });
}

bool setupTray(Host& host) {
  auto& r = runtime();
  if (!r.trayHost) r.trayHost = std::make_unique<LinuxTrayHost>(host);
  LinuxTrayHost* trayHost = r.trayHost.get();
  r.tray = std::make_unique<StatusNotifierTray>(
      host.settings.identity.identifier, tray::kTrayTooltip, trayIcon(), tray::tray_menu_layout(),
      StatusNotifierTray::Callbacks{[trayHost](const std::string& id) { tray::handle_menu_event(*trayHost, id); },
                                    [trayHost] { tray::handle_primary_click(*trayHost); }});
  std::string error;
  if (!r.tray->start(error)) {
    g_warning("tray: %s", error.c_str());
    return false;
  }
  // The submenu is looked up by its text and the others by id. These strings must match the
  // entries of tray_menu_layout(), because one empty result makes the setup return false and
  // leaves the menu state unset.
  auto submenu = r.tray->entry("Durum değiştir");
  auto logout = r.tray->entry("logout");
  auto online = r.tray->entry("presence_online");
  auto idle = r.tray->entry("presence_idle");
  auto dnd = r.tray->entry("presence_dnd");
  auto offline = r.tray->entry("presence_offline");
  if (!submenu || !logout || !online || !idle || !dnd || !offline) return false;
  trayHost->state = std::make_unique<tray::TrayMenuState>(submenu, logout, online, idle, dnd, offline,
                                                          [](const std::string& w) { g_warning("%s", w.c_str()); });
  return true;
}

}  // namespace vesmaro::platform
