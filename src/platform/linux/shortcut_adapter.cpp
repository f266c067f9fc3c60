// Global shortcuts: grabs on the X11 root window.
#include "lib/desktop/facilities.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/global_shortcuts.h"

namespace vesmaro::platform {
namespace {

// Fits GlobalShortcuts to the interface the shortcut facility expects; which shortcuts are
// registered is tracked by shortcuts_ alone.
class X11Shortcuts : public desktop::ShortcutService {
 public:
  void add(const std::string& shortcut, std::function<void(bool)> listener) override {
    // The listener hears both edges of a shortcut: true for Pressed, false for any other state.
    shortcuts_.add(shortcut, [listener = std::move(listener)](GlobalShortcuts::State state) {
      listener(state == GlobalShortcuts::State::Pressed);
    });
  }
  bool remove(const std::string& shortcut) override { return shortcuts_.remove(shortcut); }
  bool has(const std::string& shortcut) const override { return shortcuts_.has(shortcut); }

 private:
  GlobalShortcuts shortcuts_;
};

}  // namespace

void register_global_shortcuts(Host& host) {
  // The callback keeps a reference to `host`, so the host must outlive the registered facility.
  desktop::register_global_shortcut_facility(*host.bridge, std::make_shared<X11Shortcuts>(),
                                             [&host](const std::string& shortcut, bool pressed) {
                                               // Looked up on each event, so a tap set or removed
                                               // after registration takes effect at once.
                                               if (host.global_shortcut_tap)
                                                 host.global_shortcut_tap(shortcut, pressed);
                                             });
}

}  // namespace vesmaro::platform
