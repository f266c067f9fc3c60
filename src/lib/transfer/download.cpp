/*
 * Downloads an attachment: checks the URL, asks for a save path, collects the whole body in memory
 * and only then writes the file. Because the write comes last, a failed transfer leaves a file
 * already at the chosen path as it was. The curl callback and the download function share a
 * BodySink, which holds the body and notes a refused status.
 */
#include "lib/transfer/download.h"

#include <curl/curl.h>

#include <cstdio>
#include <exception>

#include "lib/bridge/failure.h"
#include "lib/transfer/file_name.h"
#include "lib/transfer/web_url.h"

namespace vesmaro::transfer {
namespace {
constexpr const char* kDownloadFailed = "Dosya indirilemedi.";
constexpr const char* kReadFailed = "Dosya verisi okunamadı.";
constexpr const char* kWriteFailed = "Dosya diske yazılamadı.";

struct BodySink {
  CURL* curl;
  std::string body;
  bool refused = false;  // the status was not a success; nothing more is read
  bool out_of_memory = false;
};

// Returning fewer bytes than were offered makes libcurl end the transfer with an error, which is
// how both early returns stop the download. A C++ exception must not pass through libcurl's C
// frames, so bad_alloc is caught here.
size_t collect_body(char* data, size_t size, size_t count, void* arg) {
  auto* sink = static_cast<BodySink*>(arg);
  long status = 0;
  curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    sink->refused = true;
    return 0;
  }
  try {
    sink->body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
    return 0;
  }
  return size * count;
}
}  // namespace

void write_file_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw bridge::Failure(kWriteFailed);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may fail to reach the disk only at this point.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) throw bridge::Failure(kWriteFailed);
}

std::optional<std::string> download_attachment_to_path(const std::string& raw_url, const std::string& file_name,
                                                       SaveDialog& dialog, const TransferSettings& settings) {
  auto url = parse_web_url(raw_url);
  if (!url) throw bridge::Failure("Geçersiz dosya bağlantısı.");
  if (!url->is_web()) throw bridge::Failure("Yalnızca http veya https dosyaları indirilebilir.");

  std::string proposed = sanitize_file_name(file_name);
  std::optional<std::filesystem::path> target;
  try {
    target = dialog.choose_save_path(proposed);
  } catch (const std::exception&) {
    throw bridge::Failure("Kaydetme penceresi açılamadı.");
  }
  if (!target) return std::nullopt;

  auto client = build_local_aware_http_client(url->href, settings);
  CURL* c = client->handle();
  BodySink sink{c, {}};
  curl_easy_setopt(c, CURLOPT_URL, url->href.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Tested before rc, because a refused body also makes rc an error: a 404 thus gives the download
  // text, not the read text. When no answer came at all, status is 0 and ends here too.
  if (sink.refused || status < 200 || status > 299) throw bridge::Failure(kDownloadFailed);
  // The answer was a success but its body broke off or did not fit.
  if (rc != CURLE_OK) throw bridge::Failure(kReadFailed);

  write_file_bytes(*target, sink.body);
  return target_path_to_string(*target);
}
}  // namespace vesmaro::transfer
