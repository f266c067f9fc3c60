#pragma once
// Scripts the host injects at the start of every page of its window, before any page script.

#include <string>

namespace vesmaro::bridge {

// Name of the script-message handler that carries calls from the page to the host.
inline constexpr const char* kMessageHandlerName = "vesmaro";
// The script world that holds the handler and the page token; page script never runs in it.
inline constexpr const char* kBridgeWorldName = "vesmaro-bridge";

struct PageConfig {
  std::string service_origin;
  std::string web_origin;
  std::string version;
  std::string platform;     // "linux", "macos"
  std::string bundle_type;  // the package format that installed the app ("deb"), empty for none
};

// A fresh random page token: the world script sends it with every call, and the bridge answers only calls
// that carry it. It lives in the bridge's script world of the main frame alone: neither page script nor
// frames can learn it.
std::string new_page_token();

// The bridge's half in the script world kBridgeWorldName (main frame only): takes the page's calls from
// window messages of the same window, adds the token and sends them to the host's message handler.
std::string bridge_world_script(const std::string& page_token);
// Installs window.__VESMARO_BRIDGE__ = {invoke, listen, Channel} in the page's world.
std::string bridge_script();
// Installs window.__VESMARO_CONFIG__ = {serviceOrigin, webOrigin, version, platform, bundleType}.
std::string config_script(const PageConfig& config);

}  // namespace vesmaro::bridge
