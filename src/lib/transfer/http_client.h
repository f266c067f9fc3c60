#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/transfer/proxy.h"

struct curl_slist;

namespace vesmaro::transfer {
struct TransferSettings {
  // Lets storage transfers to a development host on this machine accept a certificate that fails
  // verification. Only https to the loopback names and the container host aliases qualify.
  bool allow_untrusted_local_tls = false;
  // Extra name resolution entries in libcurl's "HOST:PORT:ADDRESS" form (used by tests).
  std::vector<std::string> resolve;
  // Certificate bundle to trust instead of the system's (empty: the system's).
  std::string ca_file;
  // The desktop's proxy settings (none: libcurl's environment variables).
  ProxyResolver proxy;
};

// The settings this build runs with (allowUntrustedLocalTls comes from the build configuration).
const TransferSettings& default_transfer_settings();

// Whether the exception for untrusted local certificates applies to this URL under these settings.
bool skips_certificate_verification(const std::string& url, const TransferSettings& settings);

// One configured libcurl handle: the desktop's proxy for this address (else the environment's),
// certificate verification on, no time limit, http and https only.
class HttpClient {
 public:
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  CURL* handle() const { return curl_; }
  bool verifies_certificates() const { return verifies_; }

 private:
  friend std::unique_ptr<HttpClient> build_local_aware_http_client(const std::string&, const TransferSettings&);
  HttpClient() = default;
  CURL* curl_ = nullptr;
  curl_slist* resolve_ = nullptr;
  bool verifies_ = true;
};

// Throws bridge::Failure("Yükleme istemcisi hazırlanamadı.") when the client cannot be set up.
std::unique_ptr<HttpClient> build_local_aware_http_client(
    const std::string& url, const TransferSettings& settings = default_transfer_settings());

// Aborts every running and later transfer (the application is quitting).
void cancel_all_transfers();

// libcurl's process-wide initialisation, done once.
void ensure_curl_initialised();
}  // namespace vesmaro::transfer
