#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesmaro::transfer {
struct WebUrl {
  std::string scheme;  // lower case, without ':'
  std::string host;    // lower case; IPv6 literals keep their brackets; empty for non-web schemes
  std::string href;    // normalised serialisation; only for http and https
  bool is_web() const { return scheme == "http" || scheme == "https"; }
};

// Parses text as an absolute URL the way a browser does for the parts that matter here.
// Returns nothing when the text is not an absolute URL. Schemes other than http and https are
// only recognised (scheme filled in), not parsed further.
std::optional<WebUrl> parse_web_url(std::string_view text);
}  // namespace vesmaro::transfer
