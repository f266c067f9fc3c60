/*
 * Turns the text of an update manifest into a Release for one platform, checking it on the way, so
 * the caller gets either a filled Release or an UpdateError. The version, notes and date are read
 * first; the package address and signature then come from the top level or from an entry under
 * `platforms`. format_pub_date serves both as the validity test for the date and as the formatter
 * the update commands use for the page.
 */
#include "lib/updater/manifest.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>

#include "lib/updater/error.h"

namespace vesmaro::updater {
namespace {

using nlohmann::json;

// A missing key and an explicit null count as the same; an empty text is kept, unlike in
// required_text.
std::optional<std::string> optional_text(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw UpdateError(std::string("manifest field '") + key + "' is not text");
  return it->get<std::string>();
}

std::string required_text(const json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  // The type test has to precede get_ref, which throws the JSON library's own exception on a value
  // that is not a string.
  if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    throw UpdateError(where + " has no '" + key + "' text");
  return it->get<std::string>();
}

// Reads exactly `n` digits and refuses when the text ends sooner. On failure `value` may hold a
// partial number, so it is meaningful only after true.
bool digits(std::string_view s, size_t pos, size_t n, int& value) {
  if (pos + n > s.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// 2024 and 2000 are leap years, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Decided when compiling, so an x86_64 build run under emulation still names x86_64.
std::string current_platform_key() {
#if defined(__linux__)
  std::string os = "linux";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "unknown";
#endif
#if defined(__x86_64__)
  std::string arch = "x86_64";
#elif defined(__aarch64__)
  std::string arch = "aarch64";
#else
  std::string arch = "unknown";
#endif
  return os + "-" + arch;
}

std::string current_bundle_type() { return "bin"; }

std::optional<std::string> format_pub_date(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
  int year, month, day, hour, minute, second;
  // The order protects the indexing: the length test comes before s[4], and the later positions
  // read here all lie below 19.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, hour) ||
      s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
    return std::nullopt;
  static const int days_in_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > days_in_month[month - 1] + (month == 2 && leap(year) ? 1 : 0)) return std::nullopt;
  // Second 60 is let through for leap seconds.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  size_t pos = 19;
  // Trailing zeros are cut but one digit stays: "250" becomes "25", while "000" or no fraction at
  // all becomes "0".
  std::string fraction;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) fraction += s[pos++];
    if (fraction.empty() || fraction.size() > 9) return std::nullopt;
  }
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  if (fraction.empty()) fraction = "0";
  char sign = '+';
  int off_h = 0, off_m = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    sign = s[pos];
    // digits only vouches for the two hour digits, so the position of the colon needs its own
    // bounds test.
    if (!digits(s, pos + 1, 2, off_h) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, off_m))
      return std::nullopt;
    if (off_h > 23 || off_m > 59) return std::nullopt;
    // An offset of -00:00 is written as +00:00.
    if (off_h == 0 && off_m == 0) sign = '+';
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  char buf[96];
  // A time of 12:30:00.250Z comes out as 12:30:00.25 +00:00:00. With the fraction held to nine
  // digits the result is at most 39 characters, well within the buffer.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%s %c%02d:%02d:00", year, month, day, hour, minute,
                second, fraction.c_str(), sign, off_h, off_m);
  return std::string(buf);
}

Release parse_manifest(std::string_view text, std::string_view platform, std::string_view bundle_type) {
  // With exceptions switched off, bad JSON gives a discarded value, which is reported as an
  // UpdateError like the other faults.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw UpdateError("manifest is not valid JSON");
  if (!doc.is_object()) throw UpdateError("manifest is not a JSON object");

  Release release;
  release.version = required_text(doc, "version", "manifest");
  auto semver = SemVer::parse(release.version);
  if (!semver) throw UpdateError("manifest version '" + release.version + "' is not a semantic version");
  release.semver = *semver;
  release.notes = optional_text(doc, "notes");
  release.pub_date = optional_text(doc, "pub_date");
  // Only validated here; the release keeps the date as written.
  if (release.pub_date && !format_pub_date(*release.pub_date))
    throw UpdateError("manifest pub_date '" + *release.pub_date + "' is not an RFC 3339 date and time");

  // Either key selects the single-package form, and then both are required: a manifest with `url`
  // but no `signature` fails even if it also has `platforms`.
  if (doc.contains("url") || doc.contains("signature")) {
    release.url = required_text(doc, "url", "manifest");
    release.signature = required_text(doc, "signature", "manifest");
    return release;
  }
  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object())
    throw UpdateError("manifest has neither 'url' nor 'platforms'");
  std::string plain(platform);
  std::string with_bundle = plain + "-" + std::string(bundle_type);
  const json* entry = nullptr;
  std::string chosen;
  // For "linux-x86_64" and "bin", "linux-x86_64-bin" is tried before "linux-x86_64". The first key
  // found is final: a malformed entry there throws and does not fall back to the plain one.
  for (const std::string& key : {with_bundle, plain}) {
    if (auto it = platforms->find(key); it != platforms->end()) {
      entry = &*it;
      chosen = key;
      break;
    }
  }
  if (!entry) throw UpdateError("manifest has no entry for platform '" + plain + "'");
  if (!entry->is_object()) throw UpdateError("platform entry '" + chosen + "' is not an object");
  release.url = required_text(*entry, "url", "platform entry '" + chosen + "'");
  release.signature = required_text(*entry, "signature", "platform entry '" + chosen + "'");
  return release;
}

}  // namespace vesmaro::updater
