#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app/settings.h"
#include "lib/transfer/proxy.h"
#include "lib/updater/manifest.h"
#include "lib/updater/minisign.h"

namespace vesmaro::updater {

struct UpdaterConfig {
  std::string endpoint;    // address of the release manifest
  std::string public_key;  // minisign public key file, base64-encoded
  std::string current_version;
  std::string platform = current_platform_key();
  std::string bundle_type = current_bundle_type();
  // Installed by the system's package manager, which brings the updates: the app neither checks nor installs.
  bool installed_by_package_manager = false;
  std::chrono::milliseconds check_timeout{12000};
  // The file an installation replaces; empty means the running executable.
  std::filesystem::path executable;
  transfer::ProxyResolver proxy;  // the desktop's proxy settings
  std::string ca_file;            // certificates to trust instead of the system's (tests)
};

// The trusted comment the release tool signs with each package: it binds the signature to one version and
// one platform, so an old signed package cannot pass for a newer release.
std::string release_trusted_comment(std::string_view version, std::string_view platform, std::string_view time);
// Throws UpdateError unless the (verified) trusted comment names exactly `version` and `platform`.
void check_release_binding(std::string_view trusted_comment, std::string_view version, std::string_view platform);

// The configuration from the app's settings: the endpoint setting, else the web origin +
// "/downloads/desktop/latest.json"; the public key setting; the app version. In a development build a
// non-empty VESMARO_UPDATE_ENDPOINT in the environment points the check at another manifest (used by tests;
// the signing key stays fixed).
UpdaterConfig build_time_config(const app::Settings& settings = app::Settings{},
                                bool development_build = app::kDevelopmentBuild);

// Bytes received during a download, reported per chunk.
struct DownloadProgress {
  std::uint64_t chunk_length = 0;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> content_length;
  bool first = false;
};
using ProgressHandler = std::function<void(const DownloadProgress&)>;

class Updater {
 public:
  // Validates the configuration; throws UpdateError when it cannot be used.
  explicit Updater(UpdaterConfig config);

  const UpdaterConfig& config() const { return config_; }

  // Fetches the manifest within the check limit. Nothing when the release is not newer.
  std::optional<Release> check() const;
  // Throws UpdateError when the executable's folder does not take a new file (an installation would fail
  // after the whole download).
  void ensure_installable() const;
  // Downloads the package without an overall limit.
  std::string download(const Release& release, const ProgressHandler& on_progress) const;
  // Throws unless `package` carries a valid signature by the configured key whose trusted comment names
  // the release's version and this platform.
  void verify(const Release& release, const std::string& package) const;
  // Verifies, then atomically replaces the executable. Returns the replaced path.
  std::filesystem::path install(const Release& release, const std::string& package) const;

 private:
  // The executable an installation replaces: the configured one, else the running program's file.
  std::filesystem::path target() const;

  UpdaterConfig config_;
  SemVer current_;
  MinisignPublicKey key_;
};

// The running program's file, resolved through /proc/self/exe.
std::filesystem::path running_executable();

// Writes `contents` to a new file beside `target`, flushes it, gives it `target`'s mode and renames it
// over `target`. On failure `target` is untouched and the new file removed. Throws UpdateError.
void replace_file_atomically(const std::filesystem::path& target, std::string_view contents);

// The arguments the process was started with (argv[0] included).
std::vector<std::string> current_arguments();

// Replaces the process image with `executable` and `args`. Returns only on failure (throws UpdateError).
[[noreturn]] void restart_process(const std::filesystem::path& executable, const std::vector<std::string>& args);

}  // namespace vesmaro::updater
