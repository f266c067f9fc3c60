/*
 * Turns start at login on and off by writing or deleting one desktop-entry file. enable() builds
 * the text with entry_text(), which passes the executable through desktop_exec_quote(), and puts
 * it in place by way of a temporary file. is_enabled() reads the file back, so a change made by
 * another program counts too. The object keeps no enabled flag; the file itself is the state.
 */
#include "lib/desktop/autostart.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vesmaro::desktop {
namespace fs = std::filesystem;

Autostart::Autostart(fs::path autostart_dir, std::string identifier, std::string product_name, fs::path executable)
    : dir_(std::move(autostart_dir)),
      identifier_(std::move(identifier)),
      product_name_(std::move(product_name)),
      executable_(std::move(executable)) {}

std::optional<fs::path> Autostart::default_dir() {
  // An unset, empty or relative XDG_CONFIG_HOME falls through to HOME; without HOME the result is
  // nullopt.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config && fs::path(config).is_absolute()) {
    return fs::path(config) / "autostart";
  }
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "autostart";
  return std::nullopt;
}

fs::path Autostart::entry_path() const { return dir_ / (identifier_ + ".desktop"); }

std::string desktop_exec_quote(const std::string& argument) {
  static const std::string reserved = " \"'\\><~|&;$*?#()`";
  // A desktop-entry value is one line of printable text: a line break would end the key and start another.
  for (unsigned char c : argument) {
    if (c < 0x20 || c == 0x7f) {
      throw std::invalid_argument("the executable's path holds a line break or another control character");
    }
  }
  bool needs_quotes = argument.empty();
  for (char c : argument) {
    if (reserved.find(c) != std::string::npos) needs_quotes = true;
  }
  std::string out;
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
    } else if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      // Inside quotes these four take a backslash, and every backslash is doubled once more because the
      // whole value is a desktop-entry string: $ becomes \\$, a backslash four of them.
      out += c == '\\' ? "\\\\\\\\" : std::string("\\\\") + c;
    } else {
      out += c;
    }
  }
  // /opt/My App/a$b holds reserved characters and comes out as "/opt/My App/a\\$b"; 100% needs no
  // quotes and becomes 100%%.
  return needs_quotes ? "\"" + out + "\"" : out;
}

std::string Autostart::entry_text() const {
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + product_name_ + "\n";
  text += "Exec=" + desktop_exec_quote(executable_.string()) + " --hidden\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

bool Autostart::is_enabled() const {
  std::error_code ec;
  if (!fs::is_regular_file(entry_path(), ec)) return false;
  std::ifstream in(entry_path());
  std::string line;
  while (std::getline(in, line)) {
    // Either line switches the entry off while its file stays in place; a missing file counts as
    // disabled as well.
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

void Autostart::enable() const {
  const std::string text = entry_text();  // refuses a path no entry can hold, before anything is written
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) throw std::runtime_error("cannot create " + dir_.string() + ": " + ec.message());
  const fs::path target = entry_path();
  // The temporary file sits in the same folder, so the rename stays on one file system and
  // replaces an old entry in one step.
  const fs::path temp = target.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings a write error out here, before the rename can put a short file in place.
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw std::runtime_error("cannot write " + target.string());
  }
}

void Autostart::disable() const {
  std::error_code ec;
  // Removing a file that does not exist sets no error, so disabling twice succeeds.
  fs::remove(entry_path(), ec);
  if (ec) throw std::runtime_error("cannot remove " + entry_path().string() + ": " + ec.message());
}

}  // namespace vesmaro::desktop
