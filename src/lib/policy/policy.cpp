/*
 * Builds the content security policy from the service origin, the script digests and the
 * development flag, and answers smaller questions about origins. parse_origin() splits an address
 * into scheme, host and port, and the other origin functions work on its result. content_policy()
 * turns the service origin into source lists with origin_sources() and adds them to the directives
 * for images, media, fonts and connections. script_digest_source() produces sources in the form
 * that Inputs::script_digests holds. No state is kept between calls.
 */
#include "lib/policy/policy.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace vesmaro::policy {

namespace {

struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case, IPv6 in brackets
  std::string port;    // empty when absent
};

// An https address with Chat.Example.com:8443 and a path gives https, chat.example.com and 8443;
// path, query and fragment are cut off. A port that is not written stays empty instead of being
// filled in from the scheme.
std::optional<Origin> parse_origin(std::string_view text) {
  auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  Origin o;
  for (char c : text.substr(0, sep)) o.scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  auto rest = text.substr(sep + 3);
  auto end = rest.find_first_of("/?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  if (rest.empty() || rest.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = rest, port;
  if (rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // An IPv6 host contains colons itself, so it ends at the bracket and only a colon right after
    // that starts a port.
    host = rest.substr(0, close + 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return std::nullopt;
      port = rest.substr(close + 2);
    }
  } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  for (char c : host) o.host.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // Characters that would end or split a policy source are never part of a host.
  for (char c : o.host) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',' || c == '\'') return std::nullopt;
  }
  o.port = std::string(port);
  return o;
}

bool is_ip_literal(const std::string& host) {
  // A bracketed host counts as IPv6; otherwise digits and dots alone are enough, with no check of
  // number ranges.
  if (!host.empty() && host.front() == '[') return true;
  for (char c : host) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  }
  return true;
}

bool loopback_host(const std::string& host) {
  // The literal test keeps 127.example.com out, and the size test demands a label in front of
  // ".localhost".
  return host == "localhost" || host == "[::1]" || (is_ip_literal(host) && host.rfind("127.", 0) == 0) ||
         (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0);
}

// The origin and every subdomain of it, in `scheme`.
std::string origin_sources(const Origin& o, const std::string& scheme) {
  std::string port = o.port.empty() ? "" : ":" + o.port;
  std::string out = scheme + "://" + o.host + port;
  // An IP address has no subdomains, so it gets no wildcard source.
  if (!is_ip_literal(o.host)) out += " " + scheme + "://*." + o.host + port;
  return out;
}

constexpr const char* kDevLocalMedia = " http://localhost:* https://localhost:* http://127.0.0.1:* https://127.0.0.1:*";
constexpr const char* kDevLocalConnect =
    " http://localhost:* https://localhost:* ws://localhost:* wss://localhost:*"
    " http://127.0.0.1:* https://127.0.0.1:* ws://127.0.0.1:* wss://127.0.0.1:*";

}  // namespace

bool is_loopback_origin(std::string_view origin) {
  auto o = parse_origin(origin);
  return o && loopback_host(o->host);
}

std::string origin_for_log(std::string_view url) {
  if (auto o = parse_origin(url)) return o->scheme + "://" + o->host + (o->port.empty() ? "" : ":" + o->port);
  const auto colon = url.find(':');
  // "about:blank" is logged as "about:". Text before the colon that cannot be a scheme, such as
  // "1a", is not repeated in the log.
  if (colon != std::string_view::npos && colon > 0) {
    const std::string_view scheme = url.substr(0, colon);
    const bool plain = std::all_of(scheme.begin(), scheme.end(),
                                   [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    if (plain && std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::string(scheme) + ":";
  }
  return "(not an address)";
}

std::string content_policy(const Inputs& in) {
  // A loopback service is reached over its own scheme (http/ws); anything else over https/wss.
  std::string service, service_socket;
  if (auto o = parse_origin(in.service_origin)) {
    // Plain http is kept only for a loopback host, with ws beside it; http to chat.example.com
    // becomes https and wss. An origin that does not parse leaves both lists empty and adds
    // nothing to the policy.
    bool plain = loopback_host(o->host) && o->scheme == "http";
    service = origin_sources(*o, plain ? "http" : "https");
    service_socket = origin_sources(*o, plain ? "ws" : "wss");
  }
  auto with_service = [&](std::string base) { return service.empty() ? base : base + " " + service; };
  // The development lists begin with a space, so they can be appended directly.
  std::string media = in.development ? kDevLocalMedia : "";
  // 'wasm-unsafe-eval' lets WebAssembly compile without allowing eval of script text, which is
  // added in development only.
  std::string script = "'self' 'wasm-unsafe-eval'";
  if (in.development) script += " 'unsafe-eval'";
  for (const auto& d : in.script_digests) script += " " + d;
  std::string connect = "'self' ipc:";
  if (!service.empty()) connect += " " + service + " " + service_socket;
  if (in.development) connect += kDevLocalConnect;

  std::string p;
  // The separator goes in front of each directive but the first, so the value has no trailing
  // semicolon.
  auto directive = [&](const char* name, const std::string& sources) {
    if (!p.empty()) p += "; ";
    p += name;
    p += " ";
    p += sources;
  };
  directive("default-src", "'self' asset: data: blob:");
  directive("base-uri", "'self'");
  directive("form-action", "'self'");
  directive("object-src", "'none'");
  directive("frame-ancestors", "'none'");
  directive("img-src", with_service("'self' asset: data: blob:") + media);
  directive("media-src", with_service("'self' asset: data: blob:") + media);
  directive("font-src", with_service("'self' data:") + media);
  directive("style-src", "'self' 'unsafe-inline'");
  directive("script-src", script);
  directive("worker-src", "'self' blob:");
  directive("connect-src", connect);
  return p;
}

std::string script_digest_source(std::string_view script) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  // The encoded length includes the terminating zero, which lets the array be read as a C string
  // below.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

}  // namespace vesmaro::policy
