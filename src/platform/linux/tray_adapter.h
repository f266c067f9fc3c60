#pragma once
// The tray on Linux: a StatusNotifierItem whose menu and icon click reach the portable tray logic.

#include <memory>

#include "lib/tray/tray_menu.h"
#include "platform/linux/host.h"
#include "platform/linux/tray/status_notifier.h"

namespace vesmaro::platform {

class TrayAdapter final : public tray::TrayHost {
 public:
  explicit TrayAdapter(Host& host) : host_(host) {}

  // Exports the item and finds the entries that change after start-up. False when it cannot be built.
  bool start();

  void show_main_window() override;
  void hide_main_window() override;
  std::optional<tray::WindowState> main_window_state() override;
  void emit_event(const std::string& event, const std::string& payload_json) override;
  void request_exit(int code) override;
  const tray::TrayMenuState* menu_state() override { return state_.get(); }

 private:
  Host& host_;
  std::unique_ptr<StatusNotifierTray> item_;
  std::unique_ptr<tray::TrayMenuState> state_;
};

// Leaves the event loop and ends the process with `code`, even while transfers or dialogs are pending.
void quit_application(int code);

}  // namespace vesmaro::platform
