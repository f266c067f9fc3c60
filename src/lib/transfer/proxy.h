#pragma once
// Which proxy a transfer takes: the desktop's proxy settings, asked per address.

#include <functional>
#include <optional>
#include <string>

typedef void CURL;

namespace vesmaro::transfer {

// The proxy for a URL as the desktop's settings give it: "" for a direct connection, a proxy URL
// ("http://host:port", "socks5h://host:port"), or nothing when the settings cannot say (then libcurl's
// proxy environment variables apply). Called on the transfer's own thread; may block (a PAC script).
using ProxyResolver = std::function<std::optional<std::string>(const std::string& url)>;

// A proxy URI as desktops write it ("direct://", "http://h:3128", "socks://h:1080") in the form libcurl
// takes: "" for direct, socks proxies resolving names themselves. Nothing for a scheme libcurl cannot use.
std::optional<std::string> curl_proxy_for(const std::string& proxy_uri);

// Sets the handle's proxy for `url` from the resolver. False when a setting was refused.
bool apply_proxy(CURL* curl, const ProxyResolver& resolver, const std::string& url);

}  // namespace vesmaro::transfer
