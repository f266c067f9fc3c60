#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "lib/policy/policy.h"

using namespace vesmaro::policy;

namespace {
std::map<std::string, std::string> directives(const std::string& policy) {
  std::map<std::string, std::string> out;
  std::stringstream in(policy);
  std::string part;
  while (std::getline(in, part, ';')) {
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    auto space = part.find(' ');
    EXPECT_TRUE(out.emplace(part.substr(0, space), part.substr(space + 1)).second) << "repeated: " << part;
  }
  return out;
}
}  // namespace

TEST(Policy, ProductionForAHostedService) {
  auto d = directives(content_policy({"https://chat.example.com", {"'sha256-AAA='", "'sha256-BBB='"}, false}));
  std::map<std::string, std::string> want = {
      {"default-src", "'self' asset: data: blob:"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
      {"object-src", "'none'"},
      {"frame-ancestors", "'none'"},
      {"img-src", "'self' asset: data: blob: https://chat.example.com https://*.chat.example.com"},
      {"media-src", "'self' asset: data: blob: https://chat.example.com https://*.chat.example.com"},
      {"font-src", "'self' data: https://chat.example.com https://*.chat.example.com"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"script-src", "'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='"},
      {"worker-src", "'self' blob:"},
      {"connect-src",
       "'self' ipc: https://chat.example.com https://*.chat.example.com wss://chat.example.com "
       "wss://*.chat.example.com"},
  };
  EXPECT_EQ(d, want);
}

TEST(Policy, ServiceOriginVariants) {
  struct Case {
    const char* origin;
    const char* img;      // service part of img-src
    const char* connect;  // service part of connect-src
  };
  const Case cases[] = {
      {"http://127.0.0.1:4000", "http://127.0.0.1:4000", "http://127.0.0.1:4000 ws://127.0.0.1:4000"},
      {"http://localhost:4000", "http://localhost:4000 http://*.localhost:4000",
       "http://localhost:4000 http://*.localhost:4000 ws://localhost:4000 ws://*.localhost:4000"},
      {"http://[::1]:8080", "http://[::1]:8080", "http://[::1]:8080 ws://[::1]:8080"},
      // Plain http to a remote host is never allowed: the policy upgrades it.
      {"http://chat.example.com", "https://chat.example.com https://*.chat.example.com",
       "https://chat.example.com https://*.chat.example.com wss://chat.example.com wss://*.chat.example.com"},
      {"https://chat.example.com:8443", "https://chat.example.com:8443 https://*.chat.example.com:8443",
       "https://chat.example.com:8443 https://*.chat.example.com:8443 wss://chat.example.com:8443 "
       "wss://*.chat.example.com:8443"},
  };
  for (const auto& c : cases) {
    auto d = directives(content_policy({c.origin, {}, false}));
    EXPECT_EQ(d["img-src"], std::string("'self' asset: data: blob: ") + c.img) << c.origin;
    EXPECT_EQ(d["connect-src"], std::string("'self' ipc: ") + c.connect) << c.origin;
  }
  // Something that is not an origin adds no source, and cannot inject a directive.
  for (const char* bad : {"", "chat.example.com", "https://a.example; script-src *", "https://", "https://a b"}) {
    auto d = directives(content_policy({bad, {}, false}));
    EXPECT_EQ(d["connect-src"], "'self' ipc:") << bad;
    EXPECT_EQ(d["script-src"], "'self' 'wasm-unsafe-eval'") << bad;
  }
}

TEST(Policy, Development) {
  auto d = directives(content_policy({"http://127.0.0.1:4000", {"'sha256-AAA='"}, true}));
  const std::string local = " http://localhost:* https://localhost:* http://127.0.0.1:* https://127.0.0.1:*";
  EXPECT_EQ(d["img-src"], "'self' asset: data: blob: http://127.0.0.1:4000" + local);
  EXPECT_EQ(d["media-src"], "'self' asset: data: blob: http://127.0.0.1:4000" + local);
  EXPECT_EQ(d["font-src"], "'self' data: http://127.0.0.1:4000" + local);
  EXPECT_EQ(d["script-src"], "'self' 'wasm-unsafe-eval' 'unsafe-eval' 'sha256-AAA='");
  EXPECT_EQ(d["connect-src"],
            "'self' ipc: http://127.0.0.1:4000 ws://127.0.0.1:4000 http://localhost:* https://localhost:* "
            "ws://localhost:* wss://localhost:* http://127.0.0.1:* https://127.0.0.1:* ws://127.0.0.1:* "
            "wss://127.0.0.1:*");
  EXPECT_EQ(d["default-src"], "'self' asset: data: blob:");
  EXPECT_EQ(d.size(), 12u);
}

TEST(Policy, ScriptDigest) {
  // Known SHA-256 values of "" and "abc", base64.
  EXPECT_EQ(script_digest_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_digest_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(Policy, LoopbackOrigins) {
  for (const char* o : {"http://127.0.0.1:4000", "http://localhost", "http://[::1]:1", "http://127.8.9.1"})
    EXPECT_TRUE(is_loopback_origin(o)) << o;
  for (const char* o : {"https://chat.example.com", "http://127.0.0.1.evil.example", "http://localhost.evil.example",
                        "http://10.0.0.1", "nonsense"})
    EXPECT_FALSE(is_loopback_origin(o)) << o;
}

TEST(Policy, LogLinesNameOnlyTheOriginOfAnAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://storage.example:9000/bucket/a.png?X-Amz-Signature=s3cr3t&X-Amz-Credential=k",
       "https://storage.example:9000"},
      {"HTTP://Example.COM/private/path#frag", "http://example.com"},
      {"https://user:password@example.com/x", "https:"},
      {"about:blank", "about:"},
      {"data:text/html,<script>secret</script>", "data:"},
      {"javascript:alert(document.cookie)", "javascript:"},
      {"not an address at all", "(not an address)"},
      {"", "(not an address)"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(vesmaro::policy::origin_for_log(url), expected) << url;
}
