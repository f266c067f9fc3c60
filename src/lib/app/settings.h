#pragma once
// Application identity, build-time settings and the command line.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesmaro::app {

// The version this build was made for (VESMARO_VERSION).
const char* buildVersion();

struct Identity {
  std::string productName = VESMARO_PRODUCT_NAME;
  std::string identifier = VESMARO_IDENTIFIER;
  std::string version = buildVersion();
};

struct Settings {
  Identity identity;
  std::string serviceOrigin = VESMARO_SERVICE_ORIGIN;
  std::string webOrigin = VESMARO_WEB_ORIGIN;
  std::string updateEndpoint = VESMARO_UPDATE_ENDPOINT;
  std::string updatePublicKey = VESMARO_UPDATE_PUBKEY;
};

inline constexpr const char* kAppScheme = "vesmaro-app";
inline constexpr const char* kAppOrigin = "vesmaro-app://localhost";
inline constexpr const char* kAppStartUrl = "vesmaro-app://localhost/";
inline constexpr const char* kDevServerUrl = "http://127.0.0.1:5173";

struct Options {
  bool hidden = false;       // exactly "--hidden": start with the window hidden
  bool automation = false;   // exactly "--automation": let a WebDriver session drive the window
  bool development = false;  // exactly "--dev": front end from the development server
};

// Scans process arguments (argv[0] excluded). Flags match whole arguments, case-sensitively.
Options parseArguments(const std::vector<std::string>& args);

// Settings of this build with start-up overrides from the environment (VESMARO_SERVICE_ORIGIN,
// VESMARO_DEV_URL). A malformed override is reported through `warn` and ignored.
using Env = std::function<std::optional<std::string>(const char*)>;
Settings resolveSettings(const Env& env, const std::function<void(const std::string&)>& warn);

// Whether the web view composites its layers with GL. On a GPU it keeps WebKit's accelerated compositing (smooth
// scrolling). Without one (no GPU render node, or LIBGL_ALWAYS_SOFTWARE=1) that GL would be software: it costs
// the web process 100–200 MB more and makes busy views draw at a few frames a second, so the view draws
// without it. VESMARO_HARDWARE_ACCELERATION=on|off decides instead; another value is reported and ignored.
enum class Compositing { Accelerated, Software };
Compositing chooseCompositing(const Env& env, bool hasGpuRenderNode, const std::function<void(const std::string&)>& warn);

// "scheme://host[:port]" with scheme http or https and nothing after the authority (a trailing "/" is
// dropped). Nothing for anything else.
std::optional<std::string> normalizeHttpOrigin(const std::string& text);

// The development server's address (VESMARO_DEV_URL or the default), normalised.
std::string developmentServer(const Env& env, const std::function<void(const std::string&)>& warn);

}  // namespace vesmaro::app
