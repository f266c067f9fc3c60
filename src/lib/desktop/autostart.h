#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vesmaro::desktop {

// Start at login through an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<identifier>.desktop
// launching the executable with "--hidden".
class Autostart {
 public:
  Autostart(std::filesystem::path autostart_dir, std::string identifier, std::string product_name,
            std::filesystem::path executable);

  // The folder from the environment: $XDG_CONFIG_HOME, else $HOME/.config, then /autostart.
  static std::optional<std::filesystem::path> default_dir();

  bool is_enabled() const;
  // Both throw std::runtime_error with a readable reason when the file cannot be written or removed.
  void enable() const;
  void disable() const;

  std::filesystem::path entry_path() const;
  std::string entry_text() const;

 private:
  std::filesystem::path dir_;
  std::string identifier_;
  std::string product_name_;
  std::filesystem::path executable_;
};

// Quotes one argument for the Exec key of a desktop entry (and doubles '%' so no field code is read).
// Throws std::invalid_argument for a line break or another control character, which no entry can hold.
std::string desktop_exec_quote(const std::string& argument);

}  // namespace vesmaro::desktop
