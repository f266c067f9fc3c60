/*
 * Answers a request path with a file from the compressed table. The path loses its query and
 * fragment, is percent-decoded and tried against a few keys; the entry found is then decompressed
 * and given a media type from its own key. Lookups return pointers into the table's storage, so
 * that storage must outlive them.
 */
#include "lib/assets/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace vesmaro::assets {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The dot is searched only in the last path segment, so "/v1.2/readme" has no extension.
// Lowercasing makes "/A.PNG" match "png".
std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}
}  // namespace

// For "%41" both digits are in range and give 4 * 16 + 1 = 65, the letter A. Decoding is a single
// pass: "%2541" becomes "%41" and stays that way.
std::string percent_decode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2])));
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

std::string media_type(std::string_view path) {
  // The size must equal the number of rows. A larger one would add empty pairs, and an empty
  // extension would match them instead of reaching the default below.
  static const std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"wasm", "application/wasm"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"txt", "text/plain; charset=utf-8"},
      {"mp3", "audio/mpeg"},
      {"ogg", "audio/ogg"},
      {"wav", "audio/wav"},
  }};
  auto ext = lower_extension(path);
  for (const auto& [e, type] : types) {
    if (e == ext) return std::string(type);
  }
  return "application/octet-stream";
}

const Entry* Table::find(std::string_view key) const {
  for (const auto& e : entries_) {
    if (e.path == key) return &e;
  }
  return nullptr;
}

const Entry* Table::resolve(std::string_view request_path) const {
  // Cutting comes before decoding, so an encoded "%3F" stays part of the file name and does not
  // start a query.
  auto cut = request_path.find_first_of("?#");
  if (cut != std::string_view::npos) request_path = request_path.substr(0, cut);
  std::string path = percent_decode(request_path);
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // "/docs/" is tried as "/docs/", "/docs.html" and "/docs/index.html", in that order.
  for (const std::string& candidate : {path, trimmed + ".html", trimmed + "/index.html"}) {
    if (const Entry* e = find(candidate)) return e;
  }
  return find("/index.html");
}

std::optional<std::string> decompress(const Entry& entry) {
  std::string out(entry.original_size, '\0');
  std::size_t decoded = out.size();
  // `decoded` goes in as the buffer's capacity and comes back as the bytes written. A stream that
  // needs more room fails; a shorter one is caught by the size comparison.
  auto result = BrotliDecoderDecompress(entry.size, entry.data, &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.original_size) return std::nullopt;
  return out;
}

std::optional<Response> serve(const Table& table, std::string_view request_path) {
  const Entry* entry = table.resolve(request_path);
  if (!entry) return std::nullopt;
  auto body = decompress(*entry);
  if (!body) return std::nullopt;
  Response r;
  r.path = std::string(entry->path);
  // The type follows the key that answered, not the request, so "/docs" served from an HTML file
  // is still a document.
  r.media_type = media_type(entry->path);
  r.body = std::move(*body);
  r.is_document = r.media_type.rfind("text/html", 0) == 0;
  return r;
}

}  // namespace vesmaro::assets
