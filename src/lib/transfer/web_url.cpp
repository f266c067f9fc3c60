/*
 * Turns loosely typed text into a normalised web URL. The input is trimmed and its scheme checked;
 * a scheme other than http or https returns at once with host and href empty. Otherwise the
 * authority is cut out, the rest is percent-encoded, and the rebuilt string goes to libcurl's URL
 * parser, which validates it, converts the host and serialises the result. A failing step yields
 * nullopt, never a half-filled web URL.
 */
#include "lib/transfer/web_url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace vesmaro::transfer {
namespace {
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
  void operator()(char* s) const { curl_free(s); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::string lower_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Percent-encodes what a browser would encode in path, query and fragment.
std::string encode_tail(std::string_view tail) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(tail.size());
  // Never goes back to false, so backslashes turn into slashes only before the first '?' or '#':
  // "\a b?x\y" becomes "/a%20b?x\y".
  bool in_query_or_fragment = false;
  for (char ch : tail) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '?' || c == '#') in_query_or_fragment = true;
    if (c == '\\' && !in_query_or_fragment) {
      out.push_back('/');
    } else if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' ||
               (c == '{' || c == '}' || c == '|' || c == '^')) {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      // '%' lands here too, so escapes already in the text are not encoded twice.
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}
}  // namespace

std::optional<WebUrl> parse_web_url(std::string_view raw) {
  // Leading and trailing C0 controls and spaces are ignored, tabs and newlines anywhere too.
  size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string text;
  text.reserve(e - b);
  // Runs before the scheme scan, so a scheme split by a newline is still recognised.
  for (size_t i = b; i < e; ++i) {
    if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r') text.push_back(raw[i]);
  }

  // The scheme must start with a letter and end at a colon, which turns away relative text such as
  // "/path" or "a/b:c".
  size_t colon = 0;
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  while (colon < text.size() && text[colon] != ':') {
    auto c = static_cast<unsigned char>(text[colon]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    ++colon;
  }
  if (colon == text.size()) return std::nullopt;

  WebUrl url;
  url.scheme = lower_ascii(text.substr(0, colon));
  if (!url.is_web()) return url;

  // Web schemes: any run of slashes or backslashes introduces the authority.
  size_t p = colon + 1;
  while (p < text.size() && (text[p] == '/' || text[p] == '\\')) ++p;
  // The delimiter stays with the tail. For "http:\\Example.com\a b" the authority is "Example.com"
  // and the tail becomes "/a%20b".
  size_t authority_end = text.find_first_of("/\\?#", p);
  if (authority_end == std::string::npos) authority_end = text.size();
  std::string authority = text.substr(p, authority_end - p);
  if (authority.empty()) return std::nullopt;
  std::string tail = encode_tail(std::string_view(text).substr(authority_end));
  std::string candidate = url.scheme + "://" + authority + tail;

  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, candidate.c_str(), 0) != CURLUE_OK) return std::nullopt;

  char* host_raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host_raw, 0) != CURLUE_OK) return std::nullopt;
  CurlString host(host_raw);
  std::string host_text = host ? host.get() : "";
  if (host_text.empty()) return std::nullopt;
  // A host with non-ASCII letters is replaced by its punycode form. If libcurl cannot convert it,
  // for instance when built without IDN support, the host read above is kept.
  char* puny_raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &puny_raw, CURLU_PUNYCODE) == CURLUE_OK && puny_raw) {
    host_text = puny_raw;
    curl_free(puny_raw);
  }
  url.host = lower_ascii(host_text);
  // Written back before serialising, so that href carries the same lower-case host as url.host.
  if (curl_url_set(handle.get(), CURLUPART_HOST, url.host.c_str(), 0) != CURLUE_OK) return std::nullopt;

  char* href_raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &href_raw, CURLU_NO_DEFAULT_PORT) != CURLUE_OK) {
    return std::nullopt;
  }
  CurlString href(href_raw);
  url.href = href.get();
  return url;
}
}  // namespace vesmaro::transfer
