/*
 * Describes the tray menu, keeps its entries in step with the session, and turns clicks into host
 * calls. State from the page arrives through sync, which enables entries and ticks the presence.
 * Clicks arrive through handle_menu_event: "show" and "quit" act on the host directly, while
 * logout and presence choices are sent out as JSON events. A presence click also ticks its entry
 * first, through the same set_presence that sync uses.
 */
#include "lib/tray/tray_menu.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>

#include "lib/bridge/failure.h"

namespace vesmaro::tray {
namespace {
// Shared by set_presence and presence_for_entry. A new value also needs a layout entry, a handle
// and its own set_checked line.
constexpr std::string_view kPresences[] = {"online", "idle", "dnd", "offline"};
}

const std::vector<MenuEntrySpec>& tray_menu_layout() {
  // Built once, so the returned reference stays valid. Presence ids must be "presence_" plus a
  // value from kPresences, otherwise presence_for_entry does not recognise the click.
  static const std::vector<MenuEntrySpec> layout = {
      {EntryKind::Item, "show", "Vesmaro'i Göster", true, false, {}},
      {EntryKind::Submenu,
       kPresenceSubmenuId,
       "Durum değiştir",
       false,
       false,
       {
           {EntryKind::CheckItem, "presence_online", "Çevrim içi", true, true, {}},
           {EntryKind::CheckItem, "presence_idle", "Dışarıda", true, false, {}},
           {EntryKind::CheckItem, "presence_dnd", "Meşgul", true, false, {}},
           {EntryKind::CheckItem, "presence_offline", "Çevrim dışı", true, false, {}},
       }},
      {EntryKind::Separator, "", "", true, false, {}},
      {EntryKind::Item, "logout", "Çıkış yap", false, false, {}},
      {EntryKind::Item, "quit", "Uygulamayı kapat", true, false, {}},
  };
  return layout;
}

void default_warning_sink(const std::string& message) { std::cerr << "[vesmaro] warning: " << message << '\n'; }

// The entry handles must not be null, as set_presence and sync dereference them without a check.
TrayMenuState::TrayMenuState(EntryHandle presence_submenu, EntryHandle logout, EntryHandle online, EntryHandle idle,
                             EntryHandle dnd, EntryHandle offline, WarningSink warn)
    : presence_submenu_(std::move(presence_submenu)),
      logout_(std::move(logout)),
      online_(std::move(online)),
      idle_(std::move(idle)),
      dnd_(std::move(dnd)),
      offline_(std::move(offline)),
      warn_(std::move(warn)) {}

void TrayMenuState::set_presence(std::string_view value) const {
  bool known = false;
  for (auto p : kPresences) known = known || p == value;
  // Dumping as JSON quotes the value and escapes control characters, so it stays on one log line.
  if (!known) warn_("unknown presence preference received: " + nlohmann::json(std::string(value)).dump());
  // All four entries are set each time so that exactly one ends up ticked. An unknown value such
  // as "busy" falls back to online.
  online_->set_checked(value == "online" || !known);
  idle_->set_checked(value == "idle");
  dnd_->set_checked(value == "dnd");
  offline_->set_checked(value == "offline");
}

// Any standard exception from an entry reaches the caller as the single kSyncFailure; changes made
// before it are not rolled back.
void TrayMenuState::sync(bool is_authenticated, std::string_view presence_preference) const {
  try {
    presence_submenu_->set_enabled(is_authenticated);
    logout_->set_enabled(is_authenticated);
    set_presence(presence_preference);
  } catch (const std::exception&) {
    throw bridge::Failure(kSyncFailure);
  }
}

// Maps "presence_idle" to "idle". A bare "presence_" or an unlisted suffix gives nothing, so the
// caller ignores the click.
std::optional<std::string> presence_for_entry(std::string_view id) {
  constexpr std::string_view kPrefix = "presence_";
  if (id.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  auto value = id.substr(kPrefix.size());
  for (auto p : kPresences) {
    if (p == value) return std::string(p);
  }
  return std::nullopt;
}

std::string tray_action_payload(std::string_view kind, std::optional<std::string_view> presence) {
  // The ordered variant keeps "kind" first, and a missing presence is written as an explicit null:
  // {"kind":"logout","presence":null}.
  nlohmann::ordered_json payload;
  payload["kind"] = std::string(kind);
  payload["presence"] = presence ? nlohmann::ordered_json(std::string(*presence)) : nlohmann::ordered_json(nullptr);
  return payload.dump();
}

// Best effort: a failure to build or deliver the event is dropped and does not reach the menu
// handler.
void emit_tray_action(TrayHost& host, std::string_view kind, std::optional<std::string_view> presence) {
  try {
    host.emit_event(kTrayActionEvent, tray_action_payload(kind, presence));
  } catch (const std::exception&) {
  }
}

void handle_presence_menu_action(TrayHost& host, std::string_view presence) {
  // Without a menu state, or when ticking fails, the action is still emitted, so the page learns
  // of the choice either way.
  if (const TrayMenuState* state = host.menu_state()) {
    try {
      state->set_presence(presence);
    } catch (const std::exception&) {
    }
  }
  emit_tray_action(host, "setPresence", presence);
}

void handle_menu_event(TrayHost& host, std::string_view id) {
  if (id == "show") {
    host.show_main_window();
  } else if (id == "quit") {
    host.request_exit(0);
  } else if (id == "logout") {
    emit_tray_action(host, "logout", std::nullopt);
  } else if (auto presence = presence_for_entry(id)) {
    handle_presence_menu_action(host, *presence);
  }
}

void handle_primary_click(TrayHost& host) {
  std::optional<WindowState> window = host.main_window_state();
  if (!window) return;
  // An unknown visibility counts as hidden and an unknown minimized state as not minimized. A
  // window that is both visible and minimized is shown, not hidden.
  if (window->visible.value_or(false) && !window->minimized.value_or(false)) {
    host.hide_main_window();
  } else {
    host.show_main_window();
  }
}
}  // namespace vesmaro::tray
