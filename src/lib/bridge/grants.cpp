/*
 * Decides from a command name alone whether a window's pages may run a facility operation. The
 * name is split into facility and operation, then both parts are looked up in a grant list, where
 * a facility maps to the set of its allowed operations. The outcome is a text: empty means
 * allowed, anything else is the refusal to hand back. Nothing here changes once the built-in list
 * has been constructed.
 */
#include "lib/bridge/grants.h"

namespace vesmaro::bridge {

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept. Keep one row per facility: a map built from an initialiser list drops a repeated
// key, so operations in a second row would stay refused.
const GrantList& main_window_grants() {
  // clang-format off
  static const GrantList grants = {
      {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
               "host_version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"deep-link", {"get_current"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"global-shortcut", {"register", "unregister"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                "set_text", "text"}},
      {"notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
                        "register_action_types", "register_listener", "remove_active", "request_permission",
                        "show"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                "resolve_directory"}},
      {"resources", {"close"}},
      {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"voice", {"attach", "connect", "detach", "devices", "disconnect", "prepare", "publish_microphone",
                 "request_keyframe", "screen_sources", "set_microphone_enabled", "set_noise_suppression",
                 "set_output_device", "set_push_to_talk", "set_volume", "start_meter", "start_screen_share",
                 "stop_meter", "stop_screen_share", "unpublish_microphone", "unwatch_video", "watch_video"}},
      {"webview", {"clear_cache", "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window", {"available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows",
                  "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                  "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                  "is_minimizable", "is_minimized", "is_resizable", "is_visible", "minimize", "monitor_from_point",
                  "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
                  "set_focus", "show", "start_dragging", "theme", "title", "toggle_maximize", "unminimize"}},
  };
  // clang-format on
  return grants;
}

std::optional<FacilityOp> parse_facility_call(std::string_view name) {
  constexpr std::string_view kPrefix = "plugin:";
  // substr clamps to the length of the name, so a name shorter than the prefix compares unequal
  // instead of throwing.
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  auto bar = name.find('|');
  // For `plugin:window|minimize` the remainder is `window|minimize` and bar is 6.
  // `plugin:|minimize` gives bar 0 and `plugin:window|` leaves nothing after the bar, so both are
  // refused.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  auto op = name.substr(bar + 1);
  if (op.find('|') != std::string_view::npos) return std::nullopt;
  // Copies both parts, so the result stays valid after the caller's buffer is gone.
  return FacilityOp{std::string(name.substr(0, bar)), std::string(op)};
}

std::string check_facility_grant(std::string_view name, const GrantList& grants, std::string_view window) {
  auto call = parse_facility_call(name);
  if (!call) return "`" + std::string(name) + "` is not a facility operation";
  auto it = grants.find(call->facility);
  // An unknown facility and an unlisted operation of a known one fall through to the same refusal,
  // so a missing row denies.
  if (it != grants.end() && it->second.count(call->op)) return {};
  return "`" + std::string(name) + "` is not allowed: the window `" + std::string(window) + "` lacks the permission `" +
         call->facility + ":" + call->op + "`";
}

}  // namespace vesmaro::bridge
