#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/bridge/failure.h"
#include "lib/updater/updater.h"

namespace vesmaro::updater {

// Texts the page receives when an update command fails.
inline constexpr const char* kConfigUnreadable = "Updater yapılandırması okunamadı.";
inline constexpr const char* kCheckFailed = "Güncelleme kontrolü yapılamadı.";
inline constexpr const char* kCheckTimedOut = "Güncelleme kontrolü zaman aşımına uğradı.";
inline constexpr const char* kNoUpdate = "Şu anda yeni bir güncelleme bulunamadı.";
inline constexpr const char* kLookupFailed = "Güncelleme bilgisi alınamadı.";
inline constexpr const char* kLookupTimedOut = "Güncelleme bilgisi alınırken zaman aşımı oluştu.";
inline constexpr const char* kInstallFailed = "Güncelleme indirilemedi veya kurulamadı.";
// A newer release exists but the application's folder does not take the new executable.
inline constexpr const char* kNotInstallable = "Güncelleme kurulamıyor: uygulamanın klasörüne yazılamıyor.";

// A packaged installation: its updates come from the system's package manager.
inline constexpr const char* kUpdatedByPackageManager = "Bu kurulum sistemin paket yöneticisiyle güncellenir.";

inline constexpr const char* kProgressEvent = "vesmaro://updater-progress";

struct UpdateCommandContext {
  UpdaterConfig config = build_time_config();
  // Sends "vesmaro://updater-progress" with the payload to every page.
  std::function<void(const nlohmann::ordered_json&)> emit_progress;
  // Writes a warning diagnostic.
  std::function<void(const std::string&)> warn;
  // Starts the installed executable in place of this process; the default re-executes it with the
  // arguments of this process. Returning means the restart failed.
  std::function<void(const std::filesystem::path&)> restart;
};

// Builds a checker from the configuration, or fails with kConfigUnreadable after a warning; in a packaged
// installation fails with kUpdatedByPackageManager before anything is read or fetched.
Updater build_updater(const UpdateCommandContext& context);

// AppUpdateInfo of a newer release, or null. Throws bridge::Failure; kNotInstallable when a newer release
// exists that could not be installed here, so the start-up screen gives way instead of failing later.
nlohmann::ordered_json check_for_app_update(const UpdateCommandContext& context);

// Downloads, verifies and installs the newer release, then restarts. Returns only by throwing
// bridge::Failure (or when a test's restart hook returns, with null).
nlohmann::ordered_json install_app_update(const UpdateCommandContext& context);

// AppUpdateProgressPayload.
nlohmann::ordered_json progress_payload(const std::string& kind, const std::string& version,
                                        std::optional<std::uint64_t> content_length,
                                        std::optional<std::uint64_t> chunk_length,
                                        std::optional<std::uint64_t> downloaded_bytes);

}  // namespace vesmaro::updater
