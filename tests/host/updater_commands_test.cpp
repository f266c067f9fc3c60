/*
 * Runs the update check and the install from the manifest request to the replaced executable and
 * the restart, with server, keys and target file all local to the test. A loopback server hands
 * out manifests and packages, and a fixture fills the context the commands take, with callbacks
 * that record progress events, warnings and restarts in place of acting on them. Failures are
 * checked on two sides: a fixed text for the page and a detailed warning. The last tests cover the
 * configuration, the file replacement and the real process restart on their own.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "lib/updater/commands.h"
#include "lib/updater/error.h"
#include "updater_fixture.h"

using namespace vesmaro::updater;
using namespace updater_test;
using OrderedJson = nlohmann::ordered_json;

namespace {

// The literal is split because E is a hex digit and would be read as part of the escape before it.
// These four bytes open every ELF file, and a package that is only a shell script is refused
// further down as not an executable.
const std::string kOldExecutable = std::string(
                                       "\x7f"
                                       "ELF",
                                       4) +
                                   "old build";

// Serves the manifest and packages the test puts in `files`.
struct ReleaseServer {
  // Plain sends a Content-Length, Chunked sends none, and Truncated announces the full length but
  // delivers half.
  enum class Mode { Plain, Chunked, Truncated };
  struct File {
    std::string body;
    int status = 200;
    Mode mode = Mode::Plain;
  };
  // Guards the fields below, which the handler reads and extends on the server's side while a test
  // puts new files in.
  std::mutex mutex;
  std::map<std::string, File> files;
  std::vector<std::string> user_agents;
  std::vector<std::string> paths;
  // Declared after everything its handler uses, so it is built last and destroyed first.
  LoopbackServer server{[this](httplib::Server& s) {
    s.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      user_agents.push_back(req.get_header_value("User-Agent"));
      paths.push_back(req.path);
      auto it = files.find(req.path);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      // The file is copied and its body put in a shared pointer, because the content providers run
      // after this handler has returned and released the lock. A later put then cannot change a
      // body that is being sent.
      File file = it->second;
      res.status = file.status;
      auto body = std::make_shared<std::string>(file.body);
      switch (file.mode) {
        case Mode::Plain: res.set_content(*body, "application/octet-stream"); break;
        case Mode::Chunked:
          res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
            // httplib calls this again with the next offset until done() is called. A body of
            // 300004 bytes goes out in 19 writes, the last of 5092.
            if (offset >= body->size()) {
              sink.done();
              return true;
            }
            size_t n = std::min<size_t>(16384, body->size() - offset);
            sink.write(body->data() + offset, n);
            return true;
          });
          break;
        case Mode::Truncated:
          // Promises the whole body but closes the connection halfway.
          res.set_content_provider(body->size(), "application/octet-stream",
                                   [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // Returning false makes httplib drop the connection, so the
                                     // client gets fewer bytes than the header promised.
                                     if (offset >= body->size() / 2) return false;
                                     sink.write(body->data() + offset, body->size() / 2 - offset);
                                     return true;
                                   });
          break;
      }
    });
  }};

  void put(const std::string& path, File file) {
    std::lock_guard lock(mutex);
    files[path] = std::move(file);
  }
  std::string url(const std::string& path) const { return server.url(path); }
};

// Builds the manifest form that lists packages by platform. Naming another platform leaves the one
// under test without an entry.
std::string manifest(const std::string& version, const std::string& url, const std::string& signature,
                     const std::string& platform = "linux-x86_64") {
  OrderedJson m = {{"version", version},
                   {"notes", "Fixes"},
                   {"pub_date", "2026-12-01T10:20:30Z"},
                   {"platforms", {{platform, {{"url", url}, {"signature", signature}}}}}};
  return m.dump();
}

class UpdateCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The keys are made once and shared by the tests of this suite. Their folder also holds the
    // archive that the install test packs.
    keys_dir = new ScratchDir();
    trusted = new KeyPair(keys_dir->path(), "trusted");
    other = new KeyPair(keys_dir->path(), "other");
  }
  static void TearDownTestSuite() {
    // The keys go before the folder they were made in.
    delete other;
    delete trusted;
    delete keys_dir;
  }

  void SetUp() override {
    executable_ = dir_ / "vesmaro";
    // The mode set next, 0751, is an uncommon one, so a replacement that fell back to a default
    // mode would show.
    write_file(executable_, kOldExecutable);
    ::chmod(executable_.c_str(), 0751);
    // Plain http is accepted here because the server is on loopback; for another host it is a
    // configuration error, as a case below checks.
    context_.config.endpoint = server_.url("/latest.json");
    context_.config.public_key = trusted->public_key_setting();
    context_.config.current_version = "0.1.2";
    context_.config.platform = "linux-x86_64";
    context_.config.bundle_type = "bin";
    context_.config.executable = executable_;
    // The callbacks hold this, so copies of the context made by a test still record into the
    // fixture.
    context_.emit_progress = [this](const OrderedJson& payload) { events_.push_back(payload); };
    context_.warn = [this](const std::string& message) { warnings_.push_back(message); };
    context_.restart = [this](const std::filesystem::path& path) { restarted_.push_back(path); };
  }

  // Runs a command expected to fail and returns its text.
  template <typename F>
  std::string failure_of(F&& command) {
    try {
      command(context_);
    } catch (const vesmaro::bridge::Failure& e) {
      return e.what();
    }
    // This text equals none of the expected ones, so a command that wrongly succeeds fails the
    // comparison.
    return "<no failure>";
  }

  std::vector<std::string> scratch_files() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    // Directory order is unspecified, so the names are sorted to compare as a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  static ScratchDir* keys_dir;
  static KeyPair* trusted;
  static KeyPair* other;
  // New for each test, because gtest builds a fresh fixture object every time, unlike the static
  // keys above.
  ScratchDir dir_;
  std::filesystem::path executable_;
  ReleaseServer server_;
  UpdateCommandContext context_;
  std::vector<OrderedJson> events_;
  std::vector<std::string> warnings_;
  std::vector<std::filesystem::path> restarted_;
};
ScratchDir* UpdateCommandsTest::keys_dir = nullptr;
KeyPair* UpdateCommandsTest::trusted = nullptr;
KeyPair* UpdateCommandsTest::other = nullptr;

TEST_F(UpdateCommandsTest, CheckAnswersNewerReleasesOnly) {
  struct Case {
    std::string manifest;
    std::string expected;  // JSON of the answer
  };
  // In version order 0.1.2-rc.1 comes before 0.1.2 and is no update, while 0.1.3-beta.2 comes
  // after it and is one. The last manifest has the flat form without platforms, and its missing
  // notes and date become null. The signature s is no real one, so the check answers without
  // verifying it.
  const Case cases[] = {
      {manifest("0.1.2", "https://x/p", "s"), "null"},
      {manifest("0.1.1", "https://x/p", "s"), "null"},
      {manifest("0.1.2-rc.1", "https://x/p", "s"), "null"},
      {manifest("0.1.3", "https://x/p", "s"),
       R"({"version":"0.1.3","currentVersion":"0.1.2","notes":"Fixes","pubDate":"2026-12-01 10:20:30.0 +00:00:00"})"},
      {manifest("0.1.3-beta.2", "https://x/p", "s"),
       R"({"version":"0.1.3-beta.2","currentVersion":"0.1.2","notes":"Fixes","pubDate":"2026-12-01 10:20:30.0 +00:00:00"})"},
      {R"({"version":"1.0.0","url":"https://x/p","signature":"s"})",
       R"({"version":"1.0.0","currentVersion":"0.1.2","notes":null,"pubDate":null})"},
  };
  for (const auto& c : cases) {
    server_.put("/latest.json", {c.manifest});
    // Comparing the dumped text also fixes the order of the keys and the rewritten date:
    // 2026-12-01T10:20:30Z becomes 2026-12-01 10:20:30.0 +00:00:00.
    EXPECT_EQ(check_for_app_update(context_).dump(), c.expected) << c.manifest;
  }
  EXPECT_TRUE(warnings_.empty());
  EXPECT_EQ(server_.user_agents.back(), "Vesmaro/0.1.2");
}

TEST_F(UpdateCommandsTest, CheckFailuresAnswerTheirTexts) {
  struct Case {
    const char* name;
    std::function<void(UpdateCommandContext&, ReleaseServer&)> arrange;
    const char* text;
    // Only the start of the warning is compared, so a case may leave out the details that follow.
    const char* warning;
  };
  const Case cases[] = {
      {"no entry for this platform",
       [](auto&, auto& s) { s.put("/latest.json", {manifest("0.1.3", "https://x/p", "s", "darwin-aarch64")}); },
       kCheckFailed, "updater check failed: manifest has no entry for platform 'linux-x86_64'"},
      {"manifest missing", [](auto&, auto&) {}, kCheckFailed, "updater check failed: server answered HTTP 404"},
      {"server error",
       [](auto&, auto& s) {
         s.put("/latest.json", {"{}", 503});
       },
       kCheckFailed, "updater check failed: server answered HTTP 503"},
      {"not a manifest", [](auto&, auto& s) { s.put("/latest.json", {"<html>"}); }, kCheckFailed,
       "updater check failed: manifest is not valid JSON"},
      {"unreadable public key", [](auto& c, auto&) { c.config.public_key = "bm90IGEga2V5"; }, kConfigUnreadable,
       "updater configuration invalid: "},
      {"no public key", [](auto& c, auto&) { c.config.public_key.clear(); }, kConfigUnreadable,
       "updater configuration invalid: no update public key configured"},
      {"no endpoint", [](auto& c, auto&) { c.config.endpoint.clear(); }, kConfigUnreadable,
       "updater configuration invalid: no update endpoint configured"},
      {"plain http off loopback", [](auto& c, auto&) { c.config.endpoint = "http://example.com/latest.json"; },
       kConfigUnreadable,
       "updater configuration invalid: update endpoint 'http://example.com/latest.json' is not https"},
      {"bad running version", [](auto& c, auto&) { c.config.current_version = "dev"; }, kConfigUnreadable,
       "updater configuration invalid: current version 'dev'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseServer server;
    // A copy, so what a case changes ends with it. The endpoint is set before arrange runs, which
    // lets a case clear or replace it.
    UpdateCommandContext context = context_;
    context.config.endpoint = server.url("/latest.json");
    c.arrange(context, server);
    warnings_.clear();
    std::string text;
    try {
      check_for_app_update(context);
    } catch (const vesmaro::bridge::Failure& e) {
      text = e.what();
    }
    EXPECT_EQ(text, c.text);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].rfind(c.warning, 0), 0u) << warnings_[0];
  }
}

// A port that accepts connections but never answers.
class SilentPort {
 public:
  // Nothing calls accept: the kernel completes connections into the backlog by itself, so a client
  // connects and then waits for an answer. The zeroed address asks for port 0, which lets the
  // system pick a free port, and getsockname reads the choice back.
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

 private:
  int fd_;
  int port_;
};

TEST_F(UpdateCommandsTest, CheckGivesUpAfterTwelveSeconds) {
  SilentPort silent;
  // The configuration comes from the build here so that its own check timeout is measured. Only
  // the endpoint and the key are replaced.
  context_.config = build_time_config();
  context_.config.endpoint = silent.url();
  context_.config.public_key = trusted->public_key_setting();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(check_for_app_update), kCheckTimedOut);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The window runs from 11.9 to 16 seconds, so both giving up early and waiting well past the
  // limit fail the test.
  EXPECT_GE(elapsed, std::chrono::milliseconds(11900));
  EXPECT_LT(elapsed, std::chrono::seconds(16));
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].rfind("updater check timed out: ", 0), 0u) << warnings_[0];
}

TEST_F(UpdateCommandsTest, InstallLookupFailuresAnswerTheirTexts) {
  SilentPort silent;
  struct Case {
    const char* name;
    std::function<void(UpdateCommandContext&)> arrange;
    const char* text;
    const char* warning;  // nullptr: none expected
  };
  // No newer release is an answer and not a fault, so it has a text but no warning. The slow case
  // cuts the timeout to 300 ms, which takes the same path without the long wait.
  const Case cases[] = {
      {"release no longer newer",
       [this](auto&) { server_.put("/latest.json", {manifest("0.1.2", "https://x/p", "s")}); }, kNoUpdate, nullptr},
      {"manifest missing", [this](auto&) { server_.files.clear(); }, kLookupFailed,
       "updater install lookup failed: server answered HTTP 404"},
      {"manifest slow",
       [&](auto& c) {
         c.config.endpoint = silent.url();
         c.config.check_timeout = std::chrono::milliseconds(300);
       },
       kLookupTimedOut, "updater install lookup timed out: "},
      {"unreadable public key", [](auto& c) { c.config.public_key = "x"; }, kConfigUnreadable,
       "updater configuration invalid: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // failure_of works on context_ itself, so a case's changes are undone by hand before the next
    // one.
    UpdateCommandContext saved = context_;
    c.arrange(context_);
    warnings_.clear();
    EXPECT_EQ(failure_of(install_app_update), c.text);
    if (c.warning) {
      ASSERT_EQ(warnings_.size(), 1u);
      EXPECT_EQ(warnings_[0].rfind(c.warning, 0), 0u) << warnings_[0];
    } else {
      EXPECT_TRUE(warnings_.empty());
    }
    context_ = saved;
  }
  // The lookup fails before any download starts, so no progress event may have been sent.
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(read_file(executable_), kOldExecutable);
}

TEST_F(UpdateCommandsTest, InstallReplacesTheExecutableAndRestarts) {
  const std::string executable = std::string(
                                     "\x7f"
                                     "ELF",
                                     4) +
                                 random_bytes(300000, 7);
  // The new program sits for a moment at the path of the installed one, because tar packs it under
  // that name. Each case below writes the old content back first.
  write_file(dir_ / "vesmaro", executable);
  // The archive goes to the keys folder, since the later check expects dir_ to hold nothing but
  // vesmaro.
  ASSERT_EQ(run({"tar", "-czf", (keys_dir->path() / "vesmaro.tar.gz").string(), "-C", dir_.path().string(), "vesmaro"}),
            0);
  const std::string archive = read_file(keys_dir->path() / "vesmaro.tar.gz");
  struct Case {
    const char* name;
    ReleaseServer::Mode mode;
    bool legacy;
    std::string package;
  };
  for (const Case& c : {Case{"with Content-Length", ReleaseServer::Mode::Plain, false, executable},
                        Case{"without Content-Length", ReleaseServer::Mode::Chunked, false, executable},
                        Case{"legacy signature", ReleaseServer::Mode::Plain, true, executable},
                        Case{"archive", ReleaseServer::Mode::Plain, false, archive}}) {
    SCOPED_TRACE(c.name);
    write_file(executable_, kOldExecutable);
    events_.clear();
    restarted_.clear();
    server_.put("/pkg", {c.package, 200, c.mode});
    // The signature covers the bytes that are served, so for the archive it is over the archive
    // and not over the program inside.
    server_.put("/latest.json", {manifest("0.1.3", server_.url("/pkg"),
                                          trusted->sign_release(c.package, "0.1.3", "linux-x86_64", c.legacy))});

    EXPECT_EQ(install_app_update(context_).dump(), "null");

    // Both kinds of package must end as the same program, whether served as it is or unpacked from
    // the archive.
    EXPECT_EQ(read_file(executable_), executable);
    // The new file has to carry the mode 0751 that SetUp gave the old one.
    EXPECT_EQ(std::filesystem::status(executable_).permissions(), std::filesystem::perms(0751));
    EXPECT_EQ(scratch_files(), std::vector<std::string>{"vesmaro"});
    ASSERT_EQ(restarted_.size(), 1u);
    EXPECT_EQ(restarted_[0], executable_);
    EXPECT_TRUE(warnings_.empty());

    // Without a Content-Length the total is unknown, and the started and progress events carry
    // null for it.
    OrderedJson length = c.mode == ReleaseServer::Mode::Chunked ? OrderedJson(nullptr) : OrderedJson(c.package.size());
    ASSERT_GE(events_.size(), 3u);
    EXPECT_EQ(events_.front(), (OrderedJson{{"kind", "started"},
                                            {"version", "0.1.3"},
                                            {"contentLength", length},
                                            {"chunkLength", nullptr},
                                            {"downloadedBytes", 0}}));
    EXPECT_EQ(
        events_.back().dump(),
        R"({"kind":"finished","version":"0.1.3","contentLength":null,"chunkLength":null,"downloadedBytes":null})");
    std::uint64_t total = 0;
    // Skips the first and last events. Writing i + 1 < size avoids subtracting from an unsigned
    // size.
    for (size_t i = 1; i + 1 < events_.size(); ++i) {
      const OrderedJson& e = events_[i];
      ASSERT_EQ(e["kind"], "progress");
      EXPECT_EQ(e["contentLength"], length);
      // downloadedBytes must be the running sum of the chunk lengths, so chunks of 100 and 50
      // would report 100 and then 150. At the end the sum must equal the package size.
      total += e["chunkLength"].get<std::uint64_t>();
      EXPECT_EQ(e["downloadedBytes"].get<std::uint64_t>(), total);
    }
    EXPECT_EQ(total, c.package.size());
  }
}

TEST_F(UpdateCommandsTest, FailedInstallLeavesTheExecutableUntouched) {
  const std::string package = std::string(
                                  "\x7f"
                                  "ELF",
                                  4) +
                              random_bytes(200000, 9);
  const std::string good = trusted->sign_release(package, "0.1.3", "linux-x86_64");
  auto tamper_trusted_comment = [](std::string sig) {
    auto pos = sig.find("\ntrusted comment: ");
    // 18 is the length of the text searched for, so the x goes in directly behind it, before the
    // comment's own words.
    sig.insert(pos + 18, "x");
    return sig;
  };
  struct Case {
    const char* name;
    ReleaseServer::File file;
    std::string signature;
    const char* cause;
    std::string url = "";  // of the package; empty: the test server's
  };
  // Each case breaks one thing while the rest stays right, so the cause in the warning belongs to
  // it. A truncated download loses its connection halfway, while a truncated package arrives whole
  // by its own length but is 10 bytes short of what was signed. The last case has a matching
  // signature and is still refused for what it contains.
  const Case cases[] = {
      {"signature of other bytes",
       {package},
       trusted->sign_release(package + "!", "0.1.3", "linux-x86_64"),
       "signature does not match the package"},
      // An old package, signed in its day, served under a newer version: a downgrade, and after the restart
      // the same "newer" release again.
      {"signed for an older version",
       {package},
       trusted->sign_release(package, "0.1.1", "linux-x86_64"),
       "signed for version 0.1.1, not for 0.1.3"},
      {"signed for another platform",
       {package},
       trusted->sign_release(package, "0.1.3", "darwin-aarch64"),
       "signed for platform darwin-aarch64, not for linux-x86_64"},
      {"signed without naming a release", {package}, trusted->sign(package), "signed for version nothing"},
      {"package over plain http away from loopback", {package}, good, "is not https", "http://example.test/pkg"},
      {"truncated download", {package, 200, ReleaseServer::Mode::Truncated}, good, ""},
      {"truncated package", {package.substr(0, package.size() - 10)}, good, "signature does not match the package"},
      {"signed by another key",
       {package},
       other->sign_release(package, "0.1.3", "linux-x86_64"),
       "does not match the public key"},
      {"tampered trusted comment", {package}, tamper_trusted_comment(good), "trusted comment signature"},
      {"unreadable signature", {package}, "garbage", "signature is not valid base64"},
      {"package missing", {package, 404}, good, "server answered HTTP 404"},
      {"signed, but not an executable",
       {"#!/bin/sh\n"},
       trusted->sign_release("#!/bin/sh\n", "0.1.3", "linux-x86_64"),
       "not an executable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    warnings_.clear();
    server_.put("/pkg", c.file);
    // The manifest offers 0.1.3 throughout, so a signature that names 0.1.1, or no release at all,
    // is caught against it.
    server_.put("/latest.json", {manifest("0.1.3", c.url.empty() ? server_.url("/pkg") : c.url, c.signature)});

    EXPECT_EQ(failure_of(install_app_update), kInstallFailed);

    EXPECT_EQ(read_file(executable_), kOldExecutable);
    // No temporary file may stay beside the executable either.
    EXPECT_EQ(scratch_files(), std::vector<std::string>{"vesmaro"});
    EXPECT_TRUE(restarted_.empty());
    ASSERT_FALSE(events_.empty());
    // An error event closes the sequence in place of finished, with the version filled in and the
    // lengths null.
    EXPECT_EQ(events_.back().dump(),
              R"({"kind":"error","version":"0.1.3","contentLength":null,"chunkLength":null,"downloadedBytes":null})");
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].rfind("updater download/install failed: ", 0), 0u);
    // The cause may stand anywhere in the warning; only the prefix has a fixed place.
    EXPECT_NE(warnings_[0].find(c.cause), std::string::npos) << warnings_[0];
  }
}

TEST_F(UpdateCommandsTest, AReleaseThatCannotBeInstalledHereGivesWayBeforeTheDownload) {
  const std::string package = std::string(
                                  "\x7f"
                                  "ELF",
                                  4) +
                              random_bytes(1000, 3);
  server_.put("/pkg", {package});
  server_.put("/latest.json",
              {manifest("0.1.3", server_.url("/pkg"), trusted->sign_release(package, "0.1.3", "linux-x86_64"))});
  // Nobody, not even the superuser, makes files in a process's /proc folder.
  context_.config.executable = "/proc/self/vesmaro";

  // The release is newer, but the folder of the executable cannot be written, so the check itself
  // refuses and offers no update that could not be installed.
  EXPECT_EQ(failure_of(check_for_app_update), kNotInstallable);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].rfind("updater check failed: cannot write to /proc/self", 0), 0u) << warnings_[0];
  EXPECT_EQ(failure_of(install_app_update), kNotInstallable);
  EXPECT_TRUE(events_.empty());
  // The requested paths show how far the install got: it may read the manifest and must stop
  // there.
  for (const auto& path : server_.paths) EXPECT_NE(path, "/pkg") << "the package was downloaded";

  // Without a newer release there is nothing to install and nothing to say.
  server_.put("/latest.json", {manifest("0.1.2", server_.url("/pkg"), "s")});
  EXPECT_EQ(check_for_app_update(context_).dump(), "null");
}

TEST_F(UpdateCommandsTest, APackagedInstallationLeavesUpdatesToThePackageManager) {
  server_.put("/pkg", {"package"});
  server_.put("/latest.json", {manifest("0.1.3", server_.url("/pkg"), "s")});
  vesmaro::app::Settings settings;
  settings.identity.bundle_type = "deb";
  // Settings with the bundle type deb must lead to this flag. The fixture's context is filled by
  // hand, so the next line sets the flag there separately.
  ASSERT_TRUE(build_time_config(settings, false).installed_by_package_manager);
  context_.config.installed_by_package_manager = true;

  EXPECT_EQ(failure_of(check_for_app_update), kUpdatedByPackageManager);
  EXPECT_EQ(failure_of(install_app_update), kUpdatedByPackageManager);
  // Both commands refuse before any request, so the server has seen no path at all.
  EXPECT_TRUE(server_.paths.empty()) << "the release manifest was fetched";
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(restarted_.empty());
  EXPECT_EQ(read_file(executable_), kOldExecutable);
}

TEST(UpdaterConfig, OnlyADevelopmentBuildTakesTheManifestFromTheEnvironment) {
  vesmaro::app::Settings settings;
  settings.update_endpoint = "";
  // The trailing slash must not be doubled when the path of the manifest is added.
  settings.web_origin = "https://vesmaro.example/";
  ::setenv("VESMARO_UPDATE_ENDPOINT", "http://127.0.0.1:9/other.json", 1);
  // The second argument marks a development build. With false the variable is set and still
  // ignored.
  EXPECT_EQ(build_time_config(settings, false).endpoint, "https://vesmaro.example/downloads/desktop/latest.json");
  EXPECT_EQ(build_time_config(settings, true).endpoint, "http://127.0.0.1:9/other.json");
  ::unsetenv("VESMARO_UPDATE_ENDPOINT");
  // The environment is shared by the whole process, so the variable is removed before other tests
  // run. With it gone, a development build falls back to the web origin as well.
  EXPECT_EQ(build_time_config(settings, true).endpoint, "https://vesmaro.example/downloads/desktop/latest.json");
}

TEST(UpdaterConfig, ADevelopmentServiceElsewhereIsAskedForUpdates) {
  // The build's web origin is the local stand-in's; a stand-in started on another port serves the manifest.
  if (std::string(VESMARO_WEB_ORIGIN) != VESMARO_SERVICE_ORIGIN)
    GTEST_SKIP() << "this build's web origin is not its service";
  auto settings = vesmaro::app::resolve_settings(
      [](const char* name) -> std::optional<std::string> {
        // Answers one variable and reports the others as unset, so the real environment does not
        // reach this lookup.
        if (std::string(name) == "VESMARO_SERVICE_ORIGIN") return std::string("http://127.0.0.1:39123");
        return std::nullopt;
      },
      [](const std::string&) {}, true);
  settings.update_endpoint = "";
  // Port 39123 carries over from the service origin into the address of the manifest.
  EXPECT_EQ(build_time_config(settings, true).endpoint, "http://127.0.0.1:39123/downloads/desktop/latest.json");
}

TEST(ReplaceFileTest, MissingTargetIsAnError) {
  ScratchDir dir;
  EXPECT_THROW(replace_file_atomically(dir / "absent", "data"), UpdateError);
  // Nothing may be created, neither the target nor a temporary file left by the attempt.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RestartTest, ReplacesTheProcessWithoutLeakingDescriptors) {
  struct Case {
    const char* name;
    std::string executable;
    int expected_exit;
  };
  // Exit code 7 means the shell ran and found the descriptor closed, and 9 that restart_process
  // threw because the file could not be run.
  for (const Case& c : {Case{"restart", "/bin/sh", 7}, Case{"missing executable", "/nonexistent/vesmaro", 9}}) {
    SCOPED_TRACE(c.name);
    // A successful restart replaces the process that asks for it, so it happens in a child. The
    // child leaves by _exit, which skips the exit handlers and output buffers copied from the test
    // process.
    pid_t pid = fork();
    if (pid == 0) {
      // pipe opens these descriptors without close-on-exec, so they would pass into the new
      // program unless restart_process sees to them.
      int pipe_fds[2];
      if (::pipe(pipe_fds) != 0) _exit(2);
      // The shell looks for the pipe's number among its own open descriptors and exits with 3 if
      // it is there, otherwise with 7.
      std::string probe = "[ -e /proc/self/fd/" + std::to_string(pipe_fds[0]) + " ] && exit 3; exit 7";
      try {
        restart_process(c.executable, {"sh", "-c", probe});
      } catch (const UpdateError&) {
        _exit(9);
      }
      // Reached only if the call returns without throwing, which neither case expects.
      _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.expected_exit);
  }
}

TEST(RestartTest, ReadsTheProcessArguments) {
  auto args = current_arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("vesmaro_host_tests"), std::string::npos);
}

}  // namespace
