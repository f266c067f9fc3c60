/*
 * Answers the page's "window" and "app" calls by registering handlers on the bridge. Window
 * handlers share one lookup that turns the call's label into a live Window, then either act on it
 * and return null or read one value as JSON. App handlers return values fixed at registration.
 * Everything is registered with Run::Main, because Window may only be used on the main thread.
 */
#include "lib/app/window.h"

namespace vesmaro::app {

using bridge::Call;
using bridge::Json;
using bridge::Run;

void show_main_window(Window* window) {
  if (!window) return;
  window->unminimize();
  window->show();
  window->set_focus();
}

namespace {
// One JSON shape for inner and outer size: 1280 by 800 becomes {"width": 1280, "height": 800}.
Json size(Size s) { return Json{{"width", s.width}, {"height", s.height}}; }
}  // namespace

// The stored handlers outlive this function, so they hold copies of `target` and `fn`, and through
// `target` of `main_window`. Only the two registration helpers keep `bridge` by reference, and
// they are used only while this function runs.
void register_window_facility(bridge::Bridge& bridge, std::function<Window*()> main_window) {
  // Every operation targets the window named by `label` (default: the calling window, `main`).
  auto target = [main_window](Call& call) -> Window& {
    auto label = call.optional_arg<std::string>("label").value_or(kMainWindowLabel);
    // Asked anew on each call, so a window created or destroyed after registration is noticed.
    // Another label and an absent main window end in the same failure, which rejects the page's
    // promise.
    Window* w = label == kMainWindowLabel ? main_window() : nullptr;
    if (!w) throw bridge::Failure("window not found: " + label);
    return *w;
  };
  auto action = [&bridge, target](const char* op, std::function<void(Window&, Call&)> fn) {
    bridge.facility("window", op, Run::Main, [target, fn](Call& call) -> Json {
      // The window is looked up before `fn` reads its own arguments, so an unknown label is
      // reported ahead of a bad `value`.
      Window& w = target(call);
      fn(w, call);
      return nullptr;
    });
  };
  auto query = [&bridge, target](const char* op, std::function<Json(Window&)> fn) {
    bridge.facility("window", op, Run::Main, [target, fn](Call& call) -> Json { return fn(target(call)); });
  };

  action("minimize", [](Window& w, Call&) { w.minimize(); });
  action("unminimize", [](Window& w, Call&) { w.unminimize(); });
  action("show", [](Window& w, Call&) { w.show(); });
  action("set_focus", [](Window& w, Call&) { w.set_focus(); });
  action("toggle_maximize", [](Window& w, Call&) { w.toggle_maximize(); });
  // A second operation name for the same toggle.
  action("internal_toggle_maximize", [](Window& w, Call&) { w.toggle_maximize(); });
  action("close", [](Window& w, Call&) { w.request_close(); });
  action("start_dragging", [](Window& w, Call&) { w.start_dragging(); });
  action("request_user_attention", [](Window& w, Call& call) {
    // `value`: null clears the request; "Critical"/"Informational" (or {type}) asks for attention.
    auto value = call.optional_arg<Json>("value");
    if (!value) return;
    std::string kind = value->is_string() ? value->get<std::string>() : "";
    if (value->is_object() && value->contains("type") && (*value)["type"].is_string())
      kind = (*value)["type"].get<std::string>();
    // A number of any value counts as critical. {"type": "Critical"} gives kind "Critical" and so
    // true; "Informational", or an object without a text `type`, gives false.
    w.request_user_attention(kind == "Critical" || kind == "critical" || value->is_number());
  });

  query("is_maximized", [](Window& w) { return Json(w.is_maximized()); });
  query("is_minimized", [](Window& w) { return Json(w.is_minimized()); });
  query("is_visible", [](Window& w) { return Json(w.is_visible()); });
  query("is_focused", [](Window& w) { return Json(w.is_focused()); });
  query("title", [](Window& w) { return Json(w.title()); });
  query("scale_factor", [](Window& w) { return Json(w.scale_factor()); });
  query("inner_size", [](Window& w) { return size(w.inner_size()); });
  query("outer_size", [](Window& w) { return size(w.outer_size()); });
  query("outer_position", [](Window& w) {
    auto p = w.outer_position();
    return Json{{"x", p.x}, {"y", p.y}};
  });
  query("theme", [](Window& w) { return Json(w.theme()); });
  // Fixed by the window configuration.
  query("is_decorated", [](Window&) { return Json(false); });
  // Even the constant answers pass through `target`, so they still fail for an unknown label or an
  // absent window.
  query("is_resizable", [](Window&) { return Json(true); });
  query("is_minimizable", [](Window&) { return Json(true); });
  query("is_maximizable", [](Window&) { return Json(true); });
  query("is_closable", [](Window&) { return Json(true); });
  query("is_enabled", [](Window&) { return Json(true); });
  query("is_fullscreen", [](Window&) { return Json(false); });
  query("is_always_on_top", [](Window&) { return Json(false); });
  // Bypasses `target`: the label is not read, and an absent window gives an empty list instead of
  // a failure.
  bridge.facility("window", "get_all_windows", Run::Main, [main_window](Call&) -> Json {
    return main_window() ? Json::array({kMainWindowLabel}) : Json::array();
  });
}

void register_app_facility(bridge::Bridge& bridge, const Identity& identity, std::string host_version) {
  auto fixed = [&bridge](const char* op, Json value) {
    // `value` is copied into the handler, so `identity` need not outlive registration.
    bridge.facility("app", op, Run::Main, [value](Call&) -> Json { return value; });
  };
  fixed("name", identity.product_name);
  fixed("version", identity.version);
  fixed("identifier", identity.identifier);
  // Null for the stand-alone executable: no package format installed it.
  fixed("bundle_type", identity.installed_by_package_manager() ? Json(identity.bundle_type) : Json(nullptr));
  fixed("host_version", std::move(host_version));
}

}  // namespace vesmaro::app
