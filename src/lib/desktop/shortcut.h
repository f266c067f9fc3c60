#pragma once

#include <optional>
#include <string>

namespace vesmaro::desktop {

// A system-wide shortcut as the page registers it: modifier tokens then one key token, joined by "+"
// ("CommandOrControl+Alt+Shift+V"). CommandOrControl means Control on this platform.
struct Shortcut {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // The X keysym name of the key ("v", "F5", "space", "Prior", ...).
  std::string keysym_name;

  bool operator==(const Shortcut&) const = default;
};

// Parses a shortcut string; nullopt when a token is unknown, a modifier repeats, or there is not exactly
// one key token at the end. Modifier names compare without regard to letter case.
std::optional<Shortcut> parse_shortcut(const std::string& text);

}  // namespace vesmaro::desktop
