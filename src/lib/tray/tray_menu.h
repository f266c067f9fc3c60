#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesmaro::tray {
inline constexpr const char* kTrayActionEvent = "vesmaro://tray-action";
inline constexpr const char* kTrayIconId = "main";
inline constexpr const char* kTrayTooltip = "Vesmaro";
inline constexpr const char* kSyncFailure = "Tray menüsü güncellenemedi.";
// The presence submenu; the id is the host's own (menu events of a submenu are never sent).
inline constexpr const char* kPresenceSubmenuId = "presence";

enum class EntryKind { Item, Submenu, CheckItem, Separator };

// One entry of the tray menu as it is built at start-up.
struct MenuEntrySpec {
  EntryKind kind;
  std::string id;  // empty for the separator
  std::string label;
  bool enabled = true;
  bool checked = false;
  std::vector<MenuEntrySpec> children;
};

// The tray menu in display order. No entry has an accelerator.
const std::vector<MenuEntrySpec>& tray_menu_layout();

// A live menu entry. Changes may fail (the platform reports it by throwing MenuError).
class MenuEntry {
 public:
  virtual ~MenuEntry() = default;
  virtual void set_enabled(bool enabled) = 0;
  virtual void set_checked(bool checked) = 0;
};

class MenuError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using EntryHandle = std::shared_ptr<MenuEntry>;

// Where warnings go; the host installs no log sink of its own, so the default is standard error.
using WarningSink = std::function<void(const std::string&)>;
void default_warning_sink(const std::string& message);

// The menu entries that change after start-up, shared between the menu handlers and the command.
class TrayMenuState {
 public:
  TrayMenuState(EntryHandle presence_submenu, EntryHandle logout, EntryHandle online, EntryHandle idle, EntryHandle dnd,
                EntryHandle offline, WarningSink warn = default_warning_sink);

  // Exactly the entry of the value ends checked; an unknown value counts as "online" after a warning.
  // Throws the first MenuError.
  void set_presence(std::string_view presence) const;

  // Mirrors the page's session. Throws bridge::Failure(kSyncFailure) on the first failed change.
  void sync(bool is_authenticated, std::string_view presence_preference) const;

 private:
  EntryHandle presence_submenu_, logout_, online_, idle_, dnd_, offline_;
  WarningSink warn_;
};

// The presence value of a presence entry id ("presence_dnd" -> "dnd"), or nothing.
std::optional<std::string> presence_for_entry(std::string_view id);

// JSON text of a tray action payload: {"kind":...,"presence":...}.
std::string tray_action_payload(std::string_view kind, std::optional<std::string_view> presence);

// The window `main` as the icon's click sees it; a question that failed is left empty.
struct WindowState {
  std::optional<bool> visible;
  std::optional<bool> minimized;
};

// What the menu and icon handlers ask of the application; all requests are fire-and-forget.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual void show_main_window() = 0;
  virtual void hide_main_window() = 0;
  // Nothing when there is no window `main`.
  virtual std::optional<WindowState> main_window_state() = 0;
  virtual void emit_event(const std::string& event, const std::string& payload_json) = 0;
  virtual void request_exit(int code) = 0;
  virtual const TrayMenuState* menu_state() = 0;
};

void emit_tray_action(TrayHost& host, std::string_view kind, std::optional<std::string_view> presence);
void handle_presence_menu_action(TrayHost& host, std::string_view presence);
// A menu entry was chosen.
void handle_menu_event(TrayHost& host, std::string_view id);
// The icon's primary (left) button was released over it: a window in front of the user hides, any other
// (hidden, minimised, or of unknown state) is shown, restored and focused.
void handle_primary_click(TrayHost& host);
}  // namespace vesmaro::tray
