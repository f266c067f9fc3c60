#include "lib/app/settings.h"

#include <cctype>

namespace vesmaro::app {

Options parseArguments(const std::vector<std::string>& args) {
  Options o;
  for (const auto& a : args) {
    if (a == "--hidden") o.hidden = true;
    else if (a == "--automation") o.automation = true;
    else if (a == "--dev") o.development = true;
  }
  return o;
}

std::optional<std::string> normalizeHttpOrigin(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '/') t.pop_back();
  std::string scheme;
  if (t.rfind("http://", 0) == 0) scheme = "http://";
  else if (t.rfind("https://", 0) == 0) scheme = "https://";
  else return std::nullopt;
  std::string authority = t.substr(scheme.size());
  if (authority.empty()) return std::nullopt;
  for (unsigned char c : authority) {
    bool ok = std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return std::nullopt;
  }
  return scheme + authority;
}

Compositing chooseCompositing(const Env& env, bool hasGpuRenderNode, const std::function<void(const std::string&)>& warn) {
  if (auto v = env("VESMARO_HARDWARE_ACCELERATION"); v && !v->empty()) {
    if (*v == "on") return Compositing::Accelerated;
    if (*v == "off") return Compositing::Software;
    warn("ignoring VESMARO_HARDWARE_ACCELERATION: not \"on\" or \"off\": " + *v);
  }
  if (auto v = env("LIBGL_ALWAYS_SOFTWARE"); v && !v->empty() && *v != "0") return Compositing::Software;
  return hasGpuRenderNode ? Compositing::Accelerated : Compositing::Software;
}

Settings resolveSettings(const Env& env, const std::function<void(const std::string&)>& warn) {
  Settings s;
  if (auto v = env("VESMARO_SERVICE_ORIGIN"); v && !v->empty()) {
    if (auto origin = normalizeHttpOrigin(*v)) s.serviceOrigin = *origin;
    else warn("ignoring VESMARO_SERVICE_ORIGIN: not an http(s) origin: " + *v);
  }
  return s;
}

std::string developmentServer(const Env& env, const std::function<void(const std::string&)>& warn) {
  if (auto v = env("VESMARO_DEV_URL"); v && !v->empty()) {
    if (auto origin = normalizeHttpOrigin(*v)) return *origin;
    warn("ignoring VESMARO_DEV_URL: not an http(s) origin: " + *v);
  }
  return kDevServerUrl;
}

}  // namespace vesmaro::app
