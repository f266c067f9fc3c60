/*
 * Translates a desktop proxy URI into libcurl's form and puts a resolver's answer on a handle,
 * where no value leaves the handle as it is, an empty string means a direct connection and other
 * text names the proxy.
 */
#include "lib/transfer/proxy.h"

#include <curl/curl.h>

#include <array>
#include <utility>

namespace vesmaro::transfer {

std::optional<std::string> curl_proxy_for(const std::string& proxy_uri) {
  if (proxy_uri == "direct://") return std::string();
  static constexpr std::array<std::pair<const char*, const char*>, 6> kSchemes{{
      {"http://", "http://"},
      {"https://", "https://"},
      {"socks://", "socks5h://"},
      {"socks5://", "socks5h://"},
      {"socks4a://", "socks4a://"},
      {"socks4://", "socks4a://"},
  }};
  for (const auto& [from, to] : kSchemes) {
    const std::string prefix = from;
    if (proxy_uri.size() > prefix.size() && proxy_uri.compare(0, prefix.size(), prefix) == 0) {
      return to + proxy_uri.substr(prefix.size());
    }
  }
  return std::nullopt;
}

bool apply_proxy(CURL* curl, const ProxyResolver& resolver, const std::string& url) {
  if (!resolver) return true;
  std::optional<std::string> proxy = resolver(url);
  if (!proxy) return true;
  // The desktop decided for this very address: the environment's lists no longer apply.
  bool ok = curl_easy_setopt(curl, CURLOPT_NOPROXY, "") == CURLE_OK;
  // An empty string makes libcurl connect directly even when the environment names a proxy. ok
  // stands last so that this option is set even if the one before was refused.
  return curl_easy_setopt(curl, CURLOPT_PROXY, proxy->c_str()) == CURLE_OK && ok;
}

}  // namespace vesmaro::transfer
