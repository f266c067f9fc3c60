/*
 * Turns a shortcut string into modifier flags and an X keysym name. parse_shortcut() splits the
 * text at each plus, matches the parts before the last one against the modifier names and gives
 * the last to key_to_keysym(). A part that is not recognised makes the whole result nullopt, so a
 * caller never gets a half-filled Shortcut.
 */
#include "lib/desktop/shortcut.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace vesmaro::desktop {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Empty parts are kept so that the caller can refuse them: "Ctrl+" gives "Ctrl" and an empty key.
std::vector<std::string> split_plus(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : text) {
    if (c == '+') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

std::optional<std::string> key_to_keysym(const std::string& token) {
  if (token.size() == 1) {
    const unsigned char c = token[0];
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::tolower(c)));
    if (std::isdigit(c)) return token;
    return std::nullopt;
  }
  // At most two digits can follow, which keeps stoi in range. f05 becomes F5, while F0 and F25 are
  // refused. A lone F does not get this far, since one-character tokens are handled above.
  if ((token[0] == 'F' || token[0] == 'f') && token.size() <= 3 &&
      std::all_of(token.begin() + 1, token.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int number = std::stoi(token.substr(1));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
    return std::nullopt;
  }
  static const std::array<std::pair<const char*, const char*>, 15> named{{
      {"space", "space"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"escape", "Escape"},
      {"enter", "Return"},
      {"tab", "Tab"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Prior"},
      {"pagedown", "Next"},
      {"insert", "Insert"},
  }};
  const std::string wanted = lower(token);
  for (const auto& [name, keysym] : named) {
    if (wanted == name) return std::string(keysym);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Shortcut> parse_shortcut(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::vector<std::string> parts = split_plus(text);
  Shortcut shortcut;
  // The last part is the key and is left out here; "V" alone has no modifiers and is accepted.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string modifier = lower(parts[i]);
    bool* flag = nullptr;
    if (modifier == "commandorcontrol" || modifier == "cmdorctrl" || modifier == "control" || modifier == "ctrl") {
      flag = &shortcut.control;
    } else if (modifier == "alt" || modifier == "option") {
      flag = &shortcut.alt;
    } else if (modifier == "shift") {
      flag = &shortcut.shift;
    } else if (modifier == "super" || modifier == "meta") {
      flag = &shortcut.super;
    } else {
      return std::nullopt;
    }
    // Aliases share a flag, so "Ctrl+Control+V" is refused as a repeat.
    if (*flag) return std::nullopt;
    *flag = true;
  }
  const std::string& key = parts.back();
  if (key.empty()) return std::nullopt;
  auto keysym = key_to_keysym(key);
  if (!keysym) return std::nullopt;
  shortcut.keysym_name = *keysym;
  return shortcut;
}

}  // namespace vesmaro::desktop
