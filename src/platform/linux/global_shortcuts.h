#pragma once
// System-wide shortcuts on X11: passive key grabs on the root window of a connection of our own, read on
// the GLib main context so listeners run on the main thread.
//
// Wayland compositors do not let a client grab keys; there the global-shortcuts portal is the way, and it
// is not available on this machine. Without an X server every registration fails with kNoXServerError.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/desktop/shortcut.h"

typedef struct _XDisplay Display;

namespace vesmaro::platform {

class ShortcutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

extern const char* const kNoXServerError;

class GlobalShortcuts {
 public:
  enum class State { Pressed, Released };
  using Listener = std::function<void(State)>;

  // `display_name` empty: $DISPLAY. The connection is opened on the first registration.
  explicit GlobalShortcuts(std::string display_name = {});
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Grabs the shortcut system-wide. Throws ShortcutError when the text does not parse, when there is no X
  // server, when the key is not on the keyboard, or when another client already holds the grab. Registering
  // a text that is already registered replaces its listener.
  void add(const std::string& text, Listener listener);
  // Releases the grab; false when the text was not registered.
  bool remove(const std::string& text);
  void remove_all();
  bool has(const std::string& text) const { return entries_.count(text) != 0; }

 private:
  struct Entry {
    desktop::Shortcut shortcut;
    unsigned keycode = 0;
    unsigned modifiers = 0;
    bool pressed = false;
    Listener listener;
  };

  void open();
  std::vector<unsigned> lock_variants() const;
  void ungrab(const Entry& entry);
  void drain();
  static int watch_callback(int fd, unsigned condition, void* self);

  std::string display_name_;
  Display* display_ = nullptr;
  unsigned long root_ = 0;
  unsigned num_lock_mask_ = 0;
  unsigned source_id_ = 0;
  std::map<std::string, Entry> entries_;
};

}  // namespace vesmaro::platform
