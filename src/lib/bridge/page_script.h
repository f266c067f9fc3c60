#pragma once
// Scripts the host injects at the start of every page of its window, before any page script.

#include <string>

namespace vesmaro::bridge {

// Name of the script-message handler that carries calls from the page to the host.
inline constexpr const char* kMessageHandlerName = "vesmaro";

struct PageConfig {
  std::string service_origin;
  std::string web_origin;
  std::string version;
  std::string platform;  // "linux", "macos"
};

// Installs window.__VESMARO_BRIDGE__ = {invoke, listen, Channel}.
const std::string& bridge_script();
// Installs window.__VESMARO_CONFIG__ = {serviceOrigin, webOrigin, version, platform}.
std::string config_script(const PageConfig& config);

}  // namespace vesmaro::bridge
