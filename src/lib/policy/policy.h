#pragma once
// The content security policy sent with every HTML document of the app.

#include <string>
#include <string_view>
#include <vector>

namespace vesmaro::policy {

struct Inputs {
  std::string service_origin;               // "https://chat.example.com" or "http://127.0.0.1:4000"
  std::vector<std::string> script_digests;  // "'sha256-...'" sources of the scripts the host injects
  bool development = false;
};

// The policy header value for production or development.
std::string content_policy(const Inputs& inputs);

// "'sha256-<base64>'" of a script's exact text, the source form a policy uses for a digest.
std::string script_digest_source(std::string_view script);

// True for origins on loopback (localhost, 127.0.0.0/8, [::1]).
bool is_loopback_origin(std::string_view origin);

// What a log line may say about an address: its origin ("https://storage.example:9000"), never the path
// or query (presigned links carry their signatures there); for an address without a host its scheme
// ("blob:", "about:"); "(not an address)" for anything else.
std::string origin_for_log(std::string_view url);

}  // namespace vesmaro::policy
