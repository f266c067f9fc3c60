#include "platform/linux/global_shortcuts.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <glib-unix.h>
#include <glib.h>

#include <utility>

namespace vesmaro::platform {

const char* const kNoXServerError =
    "No X11 display: system-wide shortcuts need an X11 session (on Wayland they need the global-shortcuts "
    "portal, which this system does not offer)";

namespace {

constexpr unsigned kShortcutModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

// Xlib reports protocol errors through one process-wide handler. While we grab, ours records the errors of
// our own connection and passes everything else to the handler that was there before.
Display* g_trap_display = nullptr;
int g_trap_error = 0;
XErrorHandler g_previous_handler = nullptr;

int trap_errors(Display* display, XErrorEvent* event) {
  if (display == g_trap_display) {
    if (!g_trap_error) g_trap_error = event->error_code;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) {
    XSync(display, False);
    g_trap_display = display;
    g_trap_error = 0;
    g_previous_handler = XSetErrorHandler(trap_errors);
  }
  // Waits for the server to answer everything sent so far and returns the first error code (0: none).
  int finish(Display* display) {
    XSync(display, False);
    const int error = g_trap_error;
    XSetErrorHandler(g_previous_handler);
    g_trap_display = nullptr;
    g_previous_handler = nullptr;
    return error;
  }
};

unsigned modifier_mask(const desktop::Shortcut& shortcut) {
  unsigned mask = 0;
  if (shortcut.control) mask |= ControlMask;
  if (shortcut.alt) mask |= Mod1Mask;
  if (shortcut.shift) mask |= ShiftMask;
  if (shortcut.super) mask |= Mod4Mask;
  return mask;
}

}  // namespace

GlobalShortcuts::GlobalShortcuts(std::string display_name) : display_name_(std::move(display_name)) {}

GlobalShortcuts::~GlobalShortcuts() {
  if (source_id_) g_source_remove(source_id_);
  if (display_) {
    for (const auto& [text, entry] : entries_) ungrab(entry);
    XCloseDisplay(display_);
  }
}

void GlobalShortcuts::open() {
  if (display_) return;
  const char* name = display_name_.empty() ? nullptr : display_name_.c_str();
  if (!name && !g_getenv("DISPLAY")) throw ShortcutError(kNoXServerError);
  display_ = XOpenDisplay(name);
  if (!display_) throw ShortcutError(kNoXServerError);
  root_ = DefaultRootWindow(display_);

  // Key repeat would otherwise show up as release/press pairs; detectable repeat turns it into presses only.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);

  // The modifier bit that Num Lock sits on differs between keymaps.
  if (XModifierKeymap* map = XGetModifierMapping(display_)) {
    const KeyCode num_lock = XKeysymToKeycode(display_, XK_Num_Lock);
    for (int modifier = 0; modifier < 8 && num_lock; ++modifier) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[modifier * map->max_keypermod + k] == num_lock) num_lock_mask_ = 1u << modifier;
      }
    }
    XFreeModifiermap(map);
  }
  XSelectInput(display_, root_, KeyPressMask | KeyReleaseMask);
  source_id_ = g_unix_fd_add(ConnectionNumber(display_), G_IO_IN,
                             reinterpret_cast<GUnixFDSourceFunc>(&GlobalShortcuts::watch_callback), this);
}

std::vector<unsigned> GlobalShortcuts::lock_variants() const {
  std::vector<unsigned> variants{0, LockMask};
  if (num_lock_mask_) {
    variants.push_back(num_lock_mask_);
    variants.push_back(num_lock_mask_ | LockMask);
  }
  return variants;
}

void GlobalShortcuts::add(const std::string& text, Listener listener) {
  if (auto it = entries_.find(text); it != entries_.end()) {
    it->second.listener = std::move(listener);
    return;
  }
  auto shortcut = desktop::parse_shortcut(text);
  if (!shortcut) throw ShortcutError("Unsupported shortcut: \"" + text + "\"");
  open();

  Entry entry;
  entry.shortcut = *shortcut;
  entry.modifiers = modifier_mask(*shortcut);
  entry.listener = std::move(listener);
  const KeySym keysym = XStringToKeysym(shortcut->keysym_name.c_str());
  entry.keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
  if (!entry.keycode) throw ShortcutError("The key of \"" + text + "\" is not on this keyboard");
  for (const auto& [other_text, other] : entries_) {
    if (other.keycode == entry.keycode && other.modifiers == entry.modifiers) {
      throw ShortcutError("\"" + text + "\" is the same key combination as \"" + other_text + "\"");
    }
  }

  ErrorTrap trap(display_);
  for (unsigned lock : lock_variants()) {
    XGrabKey(display_, static_cast<int>(entry.keycode), entry.modifiers | lock, root_, False, GrabModeAsync,
             GrabModeAsync);
  }
  const int error = trap.finish(display_);
  if (error) {
    ungrab(entry);
    XSync(display_, False);
    drain();
    if (error == BadAccess) {
      throw ShortcutError("The shortcut \"" + text + "\" is already taken by another application");
    }
    throw ShortcutError("The shortcut \"" + text + "\" could not be registered (X error " + std::to_string(error) +
                        ")");
  }
  entries_.emplace(text, std::move(entry));
  // XSync may have read events into Xlib's queue; the descriptor would not wake us for those.
  drain();
}

void GlobalShortcuts::ungrab(const Entry& entry) {
  // XUngrabKey only ever releases grabs of this connection, so a variant that was refused is harmless.
  ErrorTrap trap(display_);
  for (unsigned lock : lock_variants()) {
    XUngrabKey(display_, static_cast<int>(entry.keycode), entry.modifiers | lock, root_);
  }
  trap.finish(display_);
}

bool GlobalShortcuts::remove(const std::string& text) {
  auto it = entries_.find(text);
  if (it == entries_.end()) return false;
  Entry entry = std::move(it->second);
  entries_.erase(it);
  ungrab(entry);
  drain();
  return true;
}

void GlobalShortcuts::remove_all() {
  while (!entries_.empty()) remove(entries_.begin()->first);
}

int GlobalShortcuts::watch_callback(int, unsigned, void* self) {
  static_cast<GlobalShortcuts*>(self)->drain();
  return G_SOURCE_CONTINUE;
}

void GlobalShortcuts::drain() {
  if (!display_) return;
  // Listeners may add or remove shortcuts; collect first, then call them outside the loop over entries_.
  std::vector<std::pair<Listener, State>> deliveries;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const unsigned keycode = event.xkey.keycode;
    const unsigned modifiers = event.xkey.state & kShortcutModifiers;
    for (auto& [text, entry] : entries_) {
      if (entry.keycode != keycode) continue;
      if (event.type == KeyPress) {
        if (entry.modifiers != modifiers || entry.pressed) continue;  // held down: auto-repeat
        entry.pressed = true;
        deliveries.emplace_back(entry.listener, State::Pressed);
      } else if (entry.pressed) {
        // The modifiers may already be up when the key itself is released.
        entry.pressed = false;
        deliveries.emplace_back(entry.listener, State::Released);
      }
    }
  }
  for (auto& [listener, state] : deliveries) {
    if (listener) listener(state);
  }
}

}  // namespace vesmaro::platform
