#pragma once
// The embedded front end: a table of brotli-compressed files under absolute path keys, and how a request
// path of the app's scheme finds its file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesmaro::assets {

struct Entry {
  std::string_view path;      // "/index.html", "/assets/index-3f2a.js"
  const std::uint8_t* data;   // brotli stream
  std::size_t size;           // compressed size
  std::size_t original_size;  // size once decompressed
};

// The table compiled into the executable (generated at build time).
std::span<const Entry> embedded_table();

// Percent-decodes a URL path. A '%' that does not start a valid escape is kept as it is.
std::string percent_decode(std::string_view path);

// Media type for a path, by its extension ("text/html; charset=utf-8", ...).
std::string media_type(std::string_view path);

class Table {
 public:
  explicit Table(std::span<const Entry> entries) : entries_(entries) {}
  // Exact key lookup.
  const Entry* find(std::string_view key) const;
  // The entry that answers a request path (raw, still percent-encoded; query and fragment ignored):
  // the exact path, then path + ".html", then path + "/index.html", finally "/index.html".
  const Entry* resolve(std::string_view request_path) const;

 private:
  std::span<const Entry> entries_;
};

// Decompresses an entry; nothing when the stream is corrupt or does not match its recorded size.
std::optional<std::string> decompress(const Entry& entry);

struct Response {
  std::string path;  // the key that answered
  std::string media_type;
  std::string body;
  bool is_document = false;  // HTML: carries the content policy
};

// Everything a scheme handler needs: lookup, decompression and media type. Nothing when even
// "/index.html" is missing or an entry cannot be decompressed.
std::optional<Response> serve(const Table& table, std::string_view request_path);

}  // namespace vesmaro::assets
