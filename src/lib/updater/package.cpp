#include "lib/updater/package.h"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/updater/error.h"

namespace vesmaro::updater {
namespace {

constexpr std::size_t kMaxUnpacked = std::size_t{1} << 30;

bool is_gzip(std::string_view data) {
  return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f && static_cast<unsigned char>(data[1]) == 0x8b;
}

bool is_executable(std::string_view data) {
#if defined(__linux__)
  return data.size() >= 4 && data.substr(0, 4) == std::string_view(
                                                      "\x7f"
                                                      "ELF",
                                                      4);
#else
  return !data.empty();
#endif
}

std::string gunzip(std::string_view data) {
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) throw UpdateError("decompressor could not be created");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[64 * 1024];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      throw UpdateError("package is not valid gzip data");
    }
    out.append(buf, sizeof buf - zs.avail_out);
    if (out.size() > kMaxUnpacked) {
      inflateEnd(&zs);
      throw UpdateError("unpacked package is too large");
    }
  } while (rc != Z_STREAM_END && (zs.avail_in > 0 || zs.avail_out == 0));
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) throw UpdateError("package gzip data is truncated");
  return out;
}

bool is_tar(std::string_view data) { return data.size() >= 512 && data.substr(257, 5) == "ustar"; }

std::optional<std::uint64_t> octal(std::string_view field) {
  std::uint64_t value = 0;
  bool any = false;
  for (char c : field) {
    if (c == '\0' || c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  return value;
}

std::string field(std::string_view block, std::size_t offset, std::size_t length) {
  std::string_view f = block.substr(offset, length);
  return std::string(f.substr(0, f.find('\0')));
}

std::string from_tar(std::string_view tar, std::string_view executable_name) {
  struct Entry {
    std::string name;
    std::string_view body;
  };
  std::vector<Entry> files;
  std::size_t pos = 0;
  while (pos + 512 <= tar.size()) {
    std::string_view header = tar.substr(pos, 512);
    if (header.find_first_not_of('\0') == std::string_view::npos) break;  // end of archive
    auto size = octal(header.substr(124, 12));
    if (!size) throw UpdateError("package archive has a bad entry size");
    char type = header[156];
    std::string name = field(header, 0, 100);
    std::string prefix = field(header, 345, 155);
    if (!prefix.empty()) name = prefix + "/" + name;
    std::size_t body_at = pos + 512;
    if (*size > tar.size() - body_at) throw UpdateError("package archive is truncated");
    if (type == '0' || type == '\0') files.push_back({name, tar.substr(body_at, *size)});
    pos = body_at + (*size + 511) / 512 * 512;
  }
  auto base = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
  if (files.size() == 1) return std::string(files[0].body);
  for (const auto& f : files)
    if (base(f.name) == executable_name) return std::string(f.body);
  throw UpdateError(files.empty()
                        ? "package archive holds no file"
                        : "package archive holds several files and none named '" + std::string(executable_name) + "'");
}

}  // namespace

std::string executable_from_package(std::string_view package, std::string_view executable_name) {
  std::string unpacked;
  if (is_gzip(package)) {
    unpacked = gunzip(package);
    if (is_tar(unpacked)) unpacked = from_tar(unpacked, executable_name);
  } else if (is_tar(package)) {
    unpacked = from_tar(package, executable_name);
  } else {
    unpacked.assign(package);
  }
  if (!is_executable(unpacked)) throw UpdateError("package is not an executable for this platform");
  return unpacked;
}

}  // namespace vesmaro::updater
