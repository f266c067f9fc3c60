#pragma once
// The main window as the portable core sees it, and the window and app facility operations built on it.
// A platform layer implements Window (GTK here; AppKit later); everything else stays portable.

#include <functional>
#include <string>

#include "lib/app/settings.h"
#include "lib/bridge/bridge.h"

namespace vesmaro::app {

inline constexpr const char* kMainWindowLabel = "main";
// Events the window sends to its pages.
inline constexpr const char* kResizedEvent = "window://resized";             // payload {width, height}
inline constexpr const char* kFocusChangedEvent = "window://focus-changed";  // payload: focused (boolean)

struct Size {
  int width = 0;
  int height = 0;
};
struct Position {
  int x = 0;
  int y = 0;
};

// Requests are fire-and-forget; the main thread only.
class Window {
 public:
  virtual ~Window() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void set_focus() = 0;
  virtual void request_close() = 0;  // behaves like the system close: the window hides
  virtual void start_dragging() = 0;
  virtual void request_user_attention(bool critical) = 0;

  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_focused() const = 0;
  virtual std::string title() const = 0;
  virtual double scale_factor() const = 0;
  virtual Size inner_size() const = 0;  // physical pixels
  virtual Size outer_size() const = 0;
  virtual Position outer_position() const = 0;
  virtual std::string theme() const = 0;  // "light" or "dark"
};

// Shows the main window: unminimize, show, focus, in this order; a missing window is no error.
void show_main_window(Window* window);

// Registers the granted window operations that this core can answer through Window.
// `mainWindow` returns the window `main`, or nullptr when it does not exist.
void register_window_facility(bridge::Bridge& bridge, std::function<Window*()> main_window);

// Registers app name, version, identifier, bundle_type and host_version.
void register_app_facility(bridge::Bridge& bridge, const Identity& identity, std::string host_version);

}  // namespace vesmaro::app
