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
  virtual void toggleMaximize() = 0;
  virtual void setFocus() = 0;
  virtual void requestClose() = 0;  // behaves like the system close: the window hides
  virtual void startDragging() = 0;
  virtual void requestUserAttention(bool critical) = 0;

  virtual bool isMaximized() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool isVisible() const = 0;
  virtual bool isFocused() const = 0;
  virtual std::string title() const = 0;
  virtual double scaleFactor() const = 0;
  virtual Size innerSize() const = 0;  // physical pixels
  virtual Size outerSize() const = 0;
  virtual Position outerPosition() const = 0;
  virtual std::string theme() const = 0;  // "light" or "dark"
};

// Shows the main window: unminimize, show, focus, in this order; a missing window is no error.
void showMainWindow(Window* window);

// Registers the granted window operations that this core can answer through Window.
// `mainWindow` returns the window `main`, or nullptr when it does not exist.
void registerWindowFacility(bridge::Bridge& bridge, std::function<Window*()> mainWindow);

// Registers app name, version, identifier, bundle_type and host_version.
void registerAppFacility(bridge::Bridge& bridge, const Identity& identity, std::string hostVersion);

}  // namespace vesmaro::app
