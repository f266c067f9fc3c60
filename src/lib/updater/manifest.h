#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/updater/semver.h"

namespace vesmaro::updater {

// The release named by a manifest, resolved for one platform.
struct Release {
  std::string version;  // as written in the manifest
  SemVer semver;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, as written
  std::string url;
  std::string signature;
};

// Platform key of this build: operating system and processor joined by "-", e.g. "linux-x86_64".
std::string current_platform_key();
// The bundle type this build installs as; "<platform>-<bundle>" is preferred in `platforms`.
std::string current_bundle_type();

// Reads the manifest JSON and picks the package for `platform` (preferring "<platform>-<bundle>").
// Throws UpdateError on malformed JSON, a bad version or date, or a missing entry for the platform.
Release parse_manifest(std::string_view json, std::string_view platform, std::string_view bundle_type);

// Turns an RFC 3339 date and time into "YYYY-MM-DD HH:MM:SS.f +HH:MM:SS" (at least one decimal of
// the seconds, the offset with seconds). Returns nothing when the text is not RFC 3339.
std::optional<std::string> format_pub_date(std::string_view rfc3339);

}  // namespace vesmaro::updater
