/*
 * Turns command-line flags and environment values into start-up choices: options, service and web
 * origins, compositing mode and development server address. The environment is reached through the
 * `env` callback passed in. Both origin overrides go through normalize_http_origin, and a rejected
 * value is passed to `warn` while the built-in one stays in force.
 */
#include "lib/app/settings.h"

#include <cctype>

#include "lib/policy/policy.h"

namespace vesmaro::app {

Options parse_arguments(const std::vector<std::string>& args, bool development_build) {
  Options o;
  // Flags only switch on, so order and repeats don't matter; unknown arguments are skipped
  // silently.
  for (const auto& a : args) {
    if (a == "--hidden") o.hidden = true;
    else if (a == "--automation") o.automation = development_build;
    else if (a == "--dev") o.development = development_build;
  }
  return o;
}

std::optional<std::string> normalize_http_origin(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '/') t.pop_back();
  std::string scheme;
  if (t.rfind("http://", 0) == 0) scheme = "http://";
  else if (t.rfind("https://", 0) == 0) scheme = "https://";
  else return std::nullopt;
  std::string authority = t.substr(scheme.size());
  if (authority.empty()) return std::nullopt;
  // Leaving out '/', '?', '#' and '@' refuses paths, queries, fragments and user info. The
  // unsigned type matters, as std::isalnum is undefined for negative values.
  for (unsigned char c : authority) {
    bool ok = std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return std::nullopt;
  }
  return scheme + authority;
}

Compositing choose_compositing(const Env& env, bool has_gpu_render_node,
                               const std::function<void(const std::string&)>& warn) {
  if (auto v = env("VESMARO_HARDWARE_ACCELERATION"); v && !v->empty()) {
    if (*v == "on") return Compositing::Accelerated;
    if (*v == "off") return Compositing::Software;
    warn("ignoring VESMARO_HARDWARE_ACCELERATION: not \"on\" or \"off\": " + *v);
  }
  // Outranks a GPU node but not an explicit "on" above; "0" counts as unset.
  if (auto v = env("LIBGL_ALWAYS_SOFTWARE"); v && !v->empty() && *v != "0") return Compositing::Software;
  return has_gpu_render_node ? Compositing::Accelerated : Compositing::Software;
}

Settings resolve_settings(const Env& env, const std::function<void(const std::string&)>& warn, bool development_build) {
  Settings s;
  if (!development_build) return s;
  if (auto v = env("VESMARO_SERVICE_ORIGIN"); v && !v->empty()) {
    if (auto origin = normalize_http_origin(*v)) {
      // A build whose web origin is its service origin (the local stand-in serves invite links and release
      // downloads too) moves both, so the update check asks the service that runs.
      if (s.web_origin == s.service_origin) s.web_origin = *origin;
      // Must follow the comparison above, which needs the old service origin.
      s.service_origin = *origin;
    } else {
      warn("ignoring VESMARO_SERVICE_ORIGIN: not an http(s) origin: " + *v);
    }
  }
  return s;
}

std::string development_server(const Env& env, const std::function<void(const std::string&)>& warn) {
  if (auto v = env("VESMARO_DEV_URL"); v && !v->empty()) {
    auto origin = normalize_http_origin(*v);
    if (origin && policy::is_loopback_origin(*origin)) return *origin;
    warn("ignoring VESMARO_DEV_URL: not an http(s) origin on this machine: " + *v);
  }
  return kDevServerUrl;
}

}  // namespace vesmaro::app
