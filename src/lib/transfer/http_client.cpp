/*
 * Builds configured libcurl handles, decides when certificate verification is skipped, and holds
 * the process-wide cancel flag. Building initialises libcurl, creates the handle, applies the
 * options and the proxy, and gathers their results for one check at the end. The client owns the
 * handle and the resolve list from the moment they exist, so a throw on the way frees them.
 * Handles built here poll the cancel flag through their progress callback.
 */
#include "lib/transfer/http_client.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <mutex>

#include "lib/app/settings.h"
#include "lib/bridge/failure.h"
#include "lib/transfer/web_url.h"

#ifndef VESMARO_ALLOW_UNTRUSTED_LOCAL_TLS
// Without a definition from the build, the default settings keep the certificate exception off.
#define VESMARO_ALLOW_UNTRUSTED_LOCAL_TLS 0
#endif

namespace vesmaro::transfer {
namespace {
constexpr const char* kClientFailure = "Yükleme istemcisi hazırlanamadı.";
// Loopback names plus the names Docker and Podman give the machine they run on.
constexpr std::array<std::string_view, 5> kLocalHosts = {"localhost", "127.0.0.1", "[::1]", "host.docker.internal",
                                                         "host.containers.internal"};
// Atomic because transfers on other threads read it while it is being set. Nothing here clears it,
// so a handle built after the cancel aborts as well.
std::atomic<bool> cancelled{false};

// A non-zero return makes libcurl abort the transfer. The callback runs only because
// CURLOPT_NOPROGRESS is set to 0 below.
int abort_when_cancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return cancelled.load() ? 1 : 0; }
}  // namespace

void cancel_all_transfers() { cancelled = true; }

const TransferSettings& default_transfer_settings() {
  static const TransferSettings settings{VESMARO_ALLOW_UNTRUSTED_LOCAL_TLS != 0, {}, {}, {}};
  return settings;
}

void ensure_curl_initialised() {
  static std::once_flag once;
  // Concurrent first callers wait in call_once until the initialisation has ended, so none creates
  // a handle too early.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool skips_certificate_verification(const std::string& url, const TransferSettings& settings) {
  if (!settings.allow_untrusted_local_tls) return false;
  auto parsed = parse_web_url(url);
  if (!parsed || parsed->scheme != "https") return false;
  for (auto host : kLocalHosts) {
    // The host is compared as a whole, so "localhost.example.com" does not pass as "localhost".
    if (parsed->host == host) return true;
  }
  return false;
}

HttpClient::~HttpClient() {
  // The handle goes first: libcurl does not copy the list given to CURLOPT_RESOLVE, so the list
  // must outlive the handle's use of it.
  if (curl_) curl_easy_cleanup(curl_);
  if (resolve_) curl_slist_free_all(resolve_);
}

std::unique_ptr<HttpClient> build_local_aware_http_client(const std::string& url, const TransferSettings& settings) {
  ensure_curl_initialised();
  // The private constructor is open to this friend function but not to std::make_unique, hence the
  // plain new.
  std::unique_ptr<HttpClient> client(new HttpClient());
  client->curl_ = curl_easy_init();
  if (!client->curl_) throw bridge::Failure(kClientFailure);
  CURL* c = client->curl_;
  bool ok = true;
  // Once false, ok stays false. Later options are still applied, and the check before the return
  // throws.
  auto set = [&ok](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abort_when_cancelled));
  set(curl_easy_setopt(c, CURLOPT_USERAGENT, (std::string("Vesmaro/") + app::build_version()).c_str()));
  if (!settings.ca_file.empty()) set(curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str()));
  for (const auto& entry : settings.resolve) client->resolve_ = curl_slist_append(client->resolve_, entry.c_str());
  if (client->resolve_) set(curl_easy_setopt(c, CURLOPT_RESOLVE, client->resolve_));
  set(apply_proxy(c, settings.proxy, url) ? CURLE_OK : CURLE_FAILED_INIT);

  if (skips_certificate_verification(url, settings)) {
    // Keeps verifies_certificates() in step with the options set below.
    client->verifies_ = false;
    set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L));
    set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L));
    // Without verification a redirect could carry the transfer off this machine, so none is followed.
    set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L));
  } else {
    set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L));
  }
  if (!ok) throw bridge::Failure(kClientFailure);
  return client;
}
}  // namespace vesmaro::transfer
