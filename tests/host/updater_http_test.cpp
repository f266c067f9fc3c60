// Where the updater's requests may go: https only (plain http on loopback), never from https to http,
// through the desktop's proxy.
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>

#include "lib/updater/error.h"
#include "lib/updater/http.h"
#include "local_servers.h"

namespace {

using vesmaro::testing::LocalServer;
using vesmaro::updater::http_get;
using vesmaro::updater::HttpRequest;
using vesmaro::updater::UpdateError;

// The test server's certificate as a file libcurl can trust.
std::string certificate_file(X509* cert) {
  // The process id keeps test processes that run at the same time apart. A second call in one
  // process overwrites the same file, and the caller has to remove it.
  const auto path = std::filesystem::temp_directory_path() / ("vesmaro-updater-ca-" + std::to_string(::getpid()));
  std::FILE* out = std::fopen(path.c_str(), "w");
  PEM_write_X509(out, cert);
  std::fclose(out);
  return path;
}

// Turns a refusal into text that a test can search. A request that succeeds gives the marker "<no
// failure>", and an exception other than UpdateError passes through and fails the test.
std::string failure_of(const HttpRequest& request) {
  try {
    http_get(request);
  } catch (const UpdateError& e) {
    return e.what();
  }
  return "<no failure>";
}

TEST(UpdaterHttp, FollowsRedirectsToHttpsButNeverToHttp) {
  // Declared before `tls` so that it is destroyed after it: the /to-http handler holds a reference
  // to `plain` and can run until `tls` stops.
  LocalServer plain;
  plain.http().Get("/latest.json",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
  LocalServer tls(true);
  tls.http().Get("/to-http", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain.origin() + "/latest.json");
  });
  tls.http().Get("/to-https", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
  tls.http().Get("/final",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  const std::string ca = certificate_file(tls.certificate());

  HttpRequest request;
  request.ca_file = ca;
  request.url = tls.origin("localhost") + "/to-https";
  EXPECT_EQ(http_get(request), "ok");
  request.url = tls.origin("localhost") + "/to-http";
  EXPECT_NE(failure_of(request), "<no failure>");
  // An error alone could have another cause; the empty request log shows that the redirect target
  // was not contacted.
  EXPECT_TRUE(plain.requests().empty()) << "the redirect to plain http was followed";

  // Plain http is refused away from loopback before anything is sent; on loopback it is allowed.
  request.url = "http://example.test/latest.json";
  // The message is matched because a failed name lookup could also end the request with an error.
  EXPECT_NE(failure_of(request).find("is not https"), std::string::npos);
  request.url = plain.origin() + "/latest.json";
  EXPECT_EQ(http_get(request), "{}");
  std::filesystem::remove(ca);
}

TEST(UpdaterHttp, AsksTheDesktopForTheProxyOfEachAddress) {
  LocalServer proxy;
  // A client sends a proxy the whole URL of a plain http request instead of a path, so the route
  // has to match any text.
  proxy.http().Get(R"(.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version":"9.9.9"})", "application/json");
  });
  std::vector<std::string> asked;
  HttpRequest request;
  request.url = "http://localhost:9/downloads/desktop/latest.json";  // nothing listens there
  request.proxy = [&](const std::string& url) -> std::optional<std::string> {
    asked.push_back(url);
    return proxy.origin();
  };
  EXPECT_EQ(http_get(request), R"({"version":"9.9.9"})");
  // One entry, equal to the full URL, means the callback ran once and got more than the host name.
  EXPECT_EQ(asked, std::vector<std::string>{request.url});
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].path, request.url);
}

}  // namespace
