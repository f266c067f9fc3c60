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
  std::string platform;     // "linux", "macos"
  std::string bundle_type;  // the package format that installed the app ("deb"), empty for none
};

// A fresh random page token: the bridge script sends it with every call, and the bridge answers only calls
// that carry it. The script runs in the main frame alone, so frames of other origins cannot learn it.
std::string new_page_token();

// Installs window.__VESMARO_BRIDGE__ = {invoke, listen, Channel}.
std::string bridge_script(const std::string& page_token);
// Installs window.__VESMARO_CONFIG__ = {serviceOrigin, webOrigin, version, platform}.
std::string config_script(const PageConfig& config);

}  // namespace vesmaro::bridge
