#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmaro::updater {

// A semantic version (MAJOR.MINOR.PATCH[-pre.release][+build]). Build metadata is kept for display
// but never takes part in ordering.
struct SemVer {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> prerelease;
  std::string build;

  // Accepts an optional leading "v". Returns nothing for anything that is not a valid version.
  static std::optional<SemVer> parse(std::string_view text);
  std::string to_string() const;
};

// Precedence: negative when a < b, zero when equal, positive when a > b.
int compare(const SemVer& a, const SemVer& b);

inline bool operator<(const SemVer& a, const SemVer& b) { return compare(a, b) < 0; }
inline bool operator>(const SemVer& a, const SemVer& b) { return compare(a, b) > 0; }

}  // namespace vesmaro::updater
