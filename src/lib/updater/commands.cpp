#include "lib/updater/commands.h"

#include <iostream>

#include "lib/updater/error.h"

namespace vesmaro::updater {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Standard error stands in for a missing hook, because calling an empty std::function would throw
// std::bad_function_call.
void warn(const UpdateCommandContext& context, const std::string& message) {
  if (context.warn) {
    context.warn(message);
  } else {
    std::cerr << "[vesmaro] WARN " << message << std::endl;
  }
}

// An absent value becomes an explicit null, so the key stays in the payload.
OrderedJson nullable(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}
OrderedJson nullable(std::optional<std::uint64_t> value) { return value ? OrderedJson(*value) : OrderedJson(nullptr); }

OrderedJson update_info(const Release& release, const std::string& current_version) {
  OrderedJson info = OrderedJson::object();
  info["version"] = release.version;
  info["currentVersion"] = current_version;
  info["notes"] = nullable(release.notes);
  // An absent date and one that format_pub_date rejects both end as null.
  info["pubDate"] = release.pub_date ? nullable(format_pub_date(*release.pub_date)) : OrderedJson(nullptr);
  return info;
}

}  // namespace

OrderedJson progress_payload(const std::string& kind, const std::string& version,
                             std::optional<std::uint64_t> content_length, std::optional<std::uint64_t> chunk_length,
                             std::optional<std::uint64_t> downloaded_bytes) {
  OrderedJson payload = OrderedJson::object();
  payload["kind"] = kind;
  payload["version"] = version;
  payload["contentLength"] = nullable(content_length);
  payload["chunkLength"] = nullable(chunk_length);
  payload["downloadedBytes"] = nullable(downloaded_bytes);
  return payload;
}

Updater build_updater(const UpdateCommandContext& context) {
  if (context.config.installed_by_package_manager) throw bridge::Failure(kUpdatedByPackageManager);
  try {
    return Updater(context.config);
  } catch (const std::exception& e) {
    warn(context, std::string("updater configuration invalid: ") + e.what());
    throw bridge::Failure(kConfigUnreadable);
  }
}

// Reads the manifest; a failure is warned about under `what` and answered with one of the two texts.
static std::optional<Release> look_up_release(Updater& updater, const UpdateCommandContext& context,
                                              const std::string& what, const char* timed_out_text,
                                              const char* failed_text) {
  // UpdateError derives from std::exception, so it has to be caught first or the timeout text
  // would never be chosen.
  try {
    return updater.check();
  } catch (const UpdateError& e) {
    if (e.timed_out()) {
      warn(context, what + " timed out: " + e.what());
      throw bridge::Failure(timed_out_text);
    }
    warn(context, what + " failed: " + e.what());
    throw bridge::Failure(failed_text);
  } catch (const std::exception& e) {
    warn(context, what + " failed: " + e.what());
    throw bridge::Failure(failed_text);
  }
}

// Before anything is downloaded: the new executable must be able to take the old one's place.
static void ensure_installable(const Updater& updater, const UpdateCommandContext& context, const std::string& what) {
  try {
    updater.ensure_installable();
  } catch (const std::exception& e) {
    warn(context, what + " failed: " + e.what());
    throw bridge::Failure(kNotInstallable);
  }
}

OrderedJson check_for_app_update(const UpdateCommandContext& context) {
  Updater updater = build_updater(context);
  const std::optional<Release> release =
      look_up_release(updater, context, "updater check", kCheckTimedOut, kCheckFailed);
  // Having no newer release is a normal answer here, whereas the install treats it as a failure.
  if (!release) return nullptr;
  // Tested only once a release is known, so an unwritable folder does not disturb an application
  // that is up to date.
  ensure_installable(updater, context, "updater check");
  return update_info(*release, context.config.current_version);
}

OrderedJson install_app_update(const UpdateCommandContext& context) {
  Updater updater = build_updater(context);
  // The manifest is read again instead of relying on an earlier check, so the release installed
  // can differ from the one the page last saw.
  const std::optional<Release> release =
      look_up_release(updater, context, "updater install lookup", kLookupTimedOut, kLookupFailed);
  if (!release) throw bridge::Failure(kNoUpdate);
  ensure_installable(updater, context, "updater install");

  auto emit = [&](const OrderedJson& payload) {
    if (context.emit_progress) context.emit_progress(payload);
  };
  std::filesystem::path installed;
  try {
    std::string package = updater.download(*release, [&](const DownloadProgress& p) {
      // The first chunk sends two events: "started" with 0 bytes downloaded, then "progress" with
      // the chunk counted.
      if (p.first) emit(progress_payload("started", release->version, p.content_length, std::nullopt, 0));
      emit(progress_payload("progress", release->version, p.content_length, p.chunk_length, p.downloaded));
    });
    // Sent after the download but before the install, so an "error" event can still follow
    // "finished".
    emit(progress_payload("finished", release->version, std::nullopt, std::nullopt, std::nullopt));
    installed = updater.install(*release, package);
    if (context.restart) {
      context.restart(installed);
    } else {
      restart_process(installed, current_arguments());
    }
  } catch (const std::exception& e) {
    warn(context, std::string("updater download/install failed: ") + e.what());
    // Listeners to the progress event learn of the failure here, the caller of the command through
    // the exception below.
    emit(progress_payload("error", release->version, std::nullopt, std::nullopt, std::nullopt));
    throw bridge::Failure(kInstallFailed);
  }
  return nullptr;
}

}  // namespace vesmaro::updater
