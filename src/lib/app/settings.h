#pragma once
// Application identity, build-time settings and the command line.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesmaro::app {

// The version this build was made for (VESMARO_VERSION).
const char* build_version();

// Development builds (./run, ./test) take settings that move trust elsewhere: another service or release
// manifest from the environment, the front end from a development server (--dev), a WebDriver session
// (--automation). A release build (scripts/release.sh) ignores all of them.
inline constexpr bool kDevelopmentBuild = VESMARO_DEVELOPMENT_BUILD != 0;

struct Identity {
  std::string product_name = VESMARO_PRODUCT_NAME;
  std::string identifier = VESMARO_IDENTIFIER;
  std::string version = build_version();
  // The package format that installed this build ("deb"), or empty for the stand-alone executable. A
  // packaged build is updated by the system's package manager and lives at kPackagedExecutable.
  std::string bundle_type = VESMARO_BUNDLE_TYPE;

  bool installed_by_package_manager() const { return !bundle_type.empty(); }
};

// Where the package puts the executable; desktop entries of a packaged build name it.
inline constexpr const char* kPackagedExecutable = "/usr/bin/vesmaro";

struct Settings {
  Identity identity;
  std::string service_origin = VESMARO_SERVICE_ORIGIN;
  std::string web_origin = VESMARO_WEB_ORIGIN;
  std::string update_endpoint = VESMARO_UPDATE_ENDPOINT;
  std::string update_public_key = VESMARO_UPDATE_PUBKEY;
};

inline constexpr const char* kAppScheme = "vesmaro-app";
inline constexpr const char* kAppOrigin = "vesmaro-app://localhost";
inline constexpr const char* kAppStartUrl = "vesmaro-app://localhost/";
inline constexpr const char* kDevServerUrl = "http://127.0.0.1:5173";

struct Options {
  bool hidden = false;       // exactly "--hidden": start with the window hidden
  bool automation = false;   // exactly "--automation": let a WebDriver session drive the window (development)
  bool development = false;  // exactly "--dev": front end from the development server (development)
};

// Scans process arguments (argv[0] excluded). Flags match whole arguments, case-sensitively; the two
// development flags only count in a development build.
Options parse_arguments(const std::vector<std::string>& args, bool development_build = kDevelopmentBuild);

// Settings of this build, in a development build with the service origin from the environment
// (VESMARO_SERVICE_ORIGIN), which also becomes the web origin when the build's web origin is its service
// origin. A malformed override is reported through `warn` and ignored.
using Env = std::function<std::optional<std::string>(const char*)>;
Settings resolve_settings(const Env& env, const std::function<void(const std::string&)>& warn,
                          bool development_build = kDevelopmentBuild);

// Whether the web view composites its layers with GL. On a GPU it keeps WebKit's accelerated compositing (smooth
// scrolling). Without one (no GPU render node, or LIBGL_ALWAYS_SOFTWARE=1) that GL would be software: it costs
// the web process 100–200 MB more and makes busy views draw at a few frames a second, so the view draws
// without it. VESMARO_HARDWARE_ACCELERATION=on|off decides instead; another value is reported and ignored.
enum class Compositing { Accelerated, Software };
Compositing choose_compositing(const Env& env, bool has_gpu_render_node,
                               const std::function<void(const std::string&)>& warn);

// "scheme://host[:port]" with scheme http or https and nothing after the authority (a trailing "/" is
// dropped). Nothing for anything else.
std::optional<std::string> normalize_http_origin(const std::string& text);

// The development server's address (VESMARO_DEV_URL or the default), normalised. Only a server on this
// machine (loopback) is taken; anything else is reported through `warn` and the default used.
std::string development_server(const Env& env, const std::function<void(const std::string&)>& warn);

}  // namespace vesmaro::app
