#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/transfer/proxy.h"

namespace vesmaro::updater {

struct HttpRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  std::optional<std::chrono::milliseconds> timeout;  // whole transfer; none means no limit
  std::size_t max_body = 0;                          // 0: no limit
  transfer::ProxyResolver proxy;                     // the desktop's proxy settings
  std::string ca_file;                               // certificates to trust instead of the system's (tests)
};

// Called for each received body chunk, with the total size from Content-Length when the server sent it.
using ChunkHandler = std::function<void(std::string_view chunk, std::optional<std::uint64_t> content_length)>;

// GETs `request.url`, following redirects to https only, and returns the body. An address that is not
// allowed, a status outside 200-299, a transport failure (also after a success status) or a body over
// `max_body` throws UpdateError (of kind timed_out when the limit was reached).
std::string http_get(const HttpRequest& request, const ChunkHandler& on_chunk = {});

// http and https only; plain http only towards loopback hosts.
bool is_allowed_update_url(std::string_view url);

}  // namespace vesmaro::updater
