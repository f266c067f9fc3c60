/*
 * Runs the upload and download code against local HTTP servers and checks both what arrived on the
 * wire and the text a user would be shown. Upload tests read back the multipart parts the server
 * recorded; download tests add a scripted save dialog and a temporary folder. The shared routes
 * have to be installed on a server before a test calls them. Failures travel as bridge::Failure
 * and become plain strings, so tables of cases can compare them, and the count of recorded
 * requests shows whether a call was refused before or after it reached the network.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>

#include "lib/bridge/failure.h"
#include "lib/transfer/download.h"
#include "lib/transfer/http_client.h"
#include "lib/transfer/upload.h"
#include "local_servers.h"

namespace {
using vesmaro::bridge::Failure;
using vesmaro::testing::LocalServer;
using vesmaro::transfer::TransferSettings;

// Turns the outcome of an action into a string: the text of a Failure, or an empty string when the
// action returns normally. Other exception types are not caught here, so they fail the test
// instead of passing for an expected text.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const vesmaro::bridge::Failure& failure) {
    return failure.what();
  }
  return "";
}

// Copies by iterator, so a NUL byte inside the string is kept. A literal passed directly is still
// cut at its first NUL, which is why binary content is built with an explicit length first.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Storage stand-in: /store keeps the part "file"; /status/N answers N.
void install_storage_routes(LocalServer& server) {
  server.http().Post("/store", [&server](const httplib::Request& req, httplib::Response& res) {
    // Captured before the status is chosen, so a request answered with 400 is on record too.
    server.capture(req);
    res.status = req.has_file("file") ? 204 : 400;
  });
  server.http().Post(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The digits of the path become the answer, so /status/413 answers 413 and a table row can
    // name the status it wants in its URL.
    res.status = std::stoi(req.matches[1]);
  });
  server.http().Get("/files/report.pdf", [](const httplib::Request&, httplib::Response& res) {
    // The length 16 is 8 for the header text, 1 for the NUL, 6 for "binary" and 1 for the last
    // byte. Without it the string would end at the NUL, and the downloads would no longer prove
    // that binary bodies survive.
    res.set_content(std::string("%PDF-1.7\0binary\xff", 16), "application/pdf");
  });
  // Answers with a redirect instead of a body, so a download from here succeeds only if the client
  // follows it.
  server.http().Get("/redirected",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/files/report.pdf"); });
}

TEST(UploadPresignedPost, SendsEveryFieldAndTheFilePart) {
  LocalServer server;
  install_storage_routes(server);
  // Three control bytes, three letters and one high byte make 7. The leading NUL means a length
  // taken from a C string would be 0.
  std::string content("\x00\x01\x02png\xff", 7);
  auto bytes = bytes_of(content);
  // The policy value holds quotes and a trailing line break on purpose: field values have to
  // arrive byte for byte, without escaping or trimming.
  vesmaro::transfer::upload_presigned_post(
      {server.origin() + "/store",
       {{"key", "uploads/u1/a.png"}, {"policy", "eyJ4Ijoi\"quoted\"\r\n"}, {"Content-Type", "image/png"}},
       "ekran görüntüsü.png",
       bytes});
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // rfind with position 0 is a prefix test. The boundary that follows is left open.
  EXPECT_EQ(requests[0].content_type.rfind("multipart/form-data; boundary=", 0), 0u) << requests[0].content_type;
  // Indexed by name because the order of the parts is not what is checked here. Three fields and
  // the file make the 4 expected below.
  std::map<std::string, vesmaro::testing::ReceivedPart> parts;
  for (const auto& p : requests[0].parts) parts[p.name] = p;
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts["key"].content, "uploads/u1/a.png");
  EXPECT_EQ(parts["policy"].content, "eyJ4Ijoi\"quoted\"\r\n");
  EXPECT_EQ(parts["Content-Type"].content, "image/png");
  EXPECT_EQ(parts["file"].filename, "ekran görüntüsü.png");
  // The type of the file part is taken from the Content-Type form field, which is also still sent
  // as a field of its own.
  EXPECT_EQ(parts["file"].content_type, "image/png");
  EXPECT_EQ(parts["file"].content, content);
}

TEST(UploadPresignedPost, ChoosesThePartContentType) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string expected_type;
  };
  // The exact spelling "Content-Type" wins even when a lower-case field comes first, the
  // lower-case spelling is used when it stands alone, and an all-capitals spelling is not
  // recognised, so the file part then carries no type.
  const Case cases[] = {
      {{{"content-type", "text/plain"}, {"Content-Type", "application/pdf"}}, "application/pdf"},
      {{{"content-type", "text/csv; charset=utf-8"}}, "text/csv; charset=utf-8"},
      {{{"CONTENT-TYPE", "image/gif"}}, ""},
  };
  LocalServer server;
  install_storage_routes(server);
  auto bytes = bytes_of("payload");
  for (const auto& c : cases) {
    vesmaro::transfer::upload_presigned_post({server.origin() + "/store", c.fields, "data.bin", bytes});
    // One server serves all cases, so the latest request is the one that belongs to this case.
    auto parts = server.requests().back().parts;
    auto file = std::find_if(parts.begin(), parts.end(), [](auto& p) { return p.name == "file"; });
    ASSERT_NE(file, parts.end());
    EXPECT_EQ(file->content_type, c.expected_type);
    // Choosing a type does not consume the fields: the first case has two of them and must arrive
    // as three parts.
    EXPECT_EQ(parts.size(), c.fields.size() + 1);
  }
}

TEST(UploadPresignedPost, ReportsEachFailureWithItsText) {
  LocalServer server;
  install_storage_routes(server);
  LocalServer closed;
  std::string closed_origin = closed.origin();
  auto bytes = bytes_of("x");
  struct Case {
    std::string url;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string text;
  };
  // 413 and 404 have texts of their own, while 403 and 500 share one that includes the number. 201
  // shows that success is not tied to 204. The last four rows are refused while the request is
  // being prepared, including a type with a space and one with a line break, which would otherwise
  // start a new header line inside the part.
  const std::vector<Case> cases = {
      {server.origin() + "/status/413", {}, "Dosya boyutu izin verilen sınırı aşıyor."},
      {server.origin() + "/status/404", {}, "Dosya depolama alanı hazır değil."},
      {server.origin() + "/status/403", {}, "Dosya yüklenemedi (403)."},
      {server.origin() + "/status/500", {}, "Dosya yüklenemedi (500)."},
      {server.origin() + "/status/201", {}, ""},
      {"ftp://127.0.0.1/upload", {}, "Yalnızca http veya https yükleme bağlantıları desteklenir."},
      {"not a url", {}, "Geçersiz yükleme bağlantısı."},
      {server.origin() + "/store", {{"Content-Type", "image png"}}, "Dosya türü yükleme isteğine eklenemedi."},
      {server.origin() + "/store",
       {{"Content-Type", "text/plain\r\nX-Injected: 1"}},
       "Dosya türü yükleme isteğine eklenemedi."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of([&] {
                vesmaro::transfer::upload_presigned_post({c.url, c.fields, "a.txt", bytes});
              }),
              c.text)
        << c.url;
  }
  // The five /status rows are the ones that get through. The ftp address, the malformed one and
  // the two bad content types add nothing to the count.
  size_t seen = server.requests().size();
  EXPECT_EQ(seen, 5u) << "refused uploads must not reach the service";
}

TEST(UploadPresignedPost, FailsWhenNothingListens) {
  std::string origin;
  {
    // The inner block ends the server's life before the upload starts, and the origin is copied
    // out first. What remains is an address whose port has been given up, so connecting fails.
    LocalServer gone;
    origin = gone.origin();
  }
  auto bytes = bytes_of("x");
  EXPECT_EQ(failure_of([&] {
              vesmaro::transfer::upload_presigned_post({origin + "/store", {}, "a.txt", bytes});
            }),
            "Dosya depolama servisine güvenli bağlantı kurulamadı.");
}

TEST(UntrustedLocalTls, AppliesOnlyToHttpsOnLocalHostsWhenEnabled) {
  struct Case {
    const char* url;
    bool enabled;
    bool skips;
  };
  const Case cases[] = {
      {"https://localhost:8443/u", true, true},
      {"https://127.0.0.1/u", true, true},
      {"https://[::1]:9000/u", true, true},
      {"https://host.docker.internal/u", true, true},
      {"https://HOST.CONTAINERS.INTERNAL/u", true, true},
      {"https://localhost:8443/u", false, false},
      {"http://localhost/u", true, false},
      {"https://storage.example.com/u", true, false},
      {"https://localhost.example.com/u", true, false},
      {"https://127.0.0.2/u", true, false},
  };
  for (const auto& c : cases) {
    TransferSettings settings;
    settings.allow_untrusted_local_tls = c.enabled;
    EXPECT_EQ(vesmaro::transfer::skips_certificate_verification(c.url, settings), c.skips) << c.url << " " << c.enabled;
  }
  // The default has to stay off; a caller gets the exception only by asking for it.
  EXPECT_FALSE(vesmaro::transfer::default_transfer_settings().allow_untrusted_local_tls);
}

TEST(UntrustedLocalTls, SelfSignedCertificateIsRefusedUnlessTheSettingAllowsThisHost) {
  LocalServer tls(true);
  install_storage_routes(tls);
  auto bytes = bytes_of("secret");
  // A curl resolve entry has the form host:port:address and applies only to that host and port, so
  // the same port has to appear in the entry and in the URL of the last case.
  const std::string port = std::to_string(tls.port());
  // "storage.test" resolves to loopback here but is not one of the local names.
  std::vector<std::string> resolve = {"storage.test:" + port + ":127.0.0.1"};
  struct Case {
    std::string url;
    bool enabled;
    std::string text;
  };
  // Same server and certificate throughout; only the name and the setting change. The last row is
  // the important one: the setting is on and the connection goes to loopback, yet it is refused,
  // because the decision follows the name in the URL and not the address it resolves to.
  const std::vector<Case> cases = {
      {tls.origin("localhost") + "/store", false, "Dosya depolama servisine güvenli bağlantı kurulamadı."},
      {tls.origin("127.0.0.1") + "/store", false, "Dosya depolama servisine güvenli bağlantı kurulamadı."},
      {tls.origin("localhost") + "/store", true, ""},
      {tls.origin("127.0.0.1") + "/store", true, ""},
      {"https://storage.test:" + port + "/store", true, "Dosya depolama servisine güvenli bağlantı kurulamadı."},
  };
  for (const auto& c : cases) {
    TransferSettings settings;
    settings.allow_untrusted_local_tls = c.enabled;
    settings.resolve = resolve;
    EXPECT_EQ(failure_of([&] {
                vesmaro::transfer::upload_presigned_post({c.url, {}, "s.txt", bytes}, settings);
              }),
              c.text)
        << c.url << " enabled=" << c.enabled;
  }
}

// Stands in for the save window: it answers with a fixed path, cancels, or throws, depending on
// mode. The proposed name is recorded before any of these, so a cancelled or failed dialog still
// counts as asked.
class FakeSaveDialog : public vesmaro::transfer::SaveDialog {
 public:
  enum class Mode { Choose, Cancel, Fail } mode = Mode::Choose;
  std::filesystem::path answer;
  std::vector<std::string> proposals;
  std::optional<std::filesystem::path> choose_save_path(const std::string& proposed) override {
    proposals.push_back(proposed);
    // Deliberately not a Failure: the download code has to translate it, or failure_of would let
    // it escape.
    if (mode == Mode::Fail) throw std::runtime_error("no display");
    if (mode == Mode::Cancel) return std::nullopt;
    return answer;
  }
};

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vesmaro-download-XXXXXX";
    dir_ = mkdtemp(tmpl);
    install_storage_routes(server_);
  }
  void TearDown() override {
    // One test takes write permission off the folder. Without giving it back, files inside could
    // not be deleted.
    chmod(dir_.c_str(), 0700);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  LocalServer server_;
};

// Reads in binary mode. A file that cannot be opened gives an empty string instead of an error.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(DownloadTest, SavesTheBodyWhereTheUserChose) {
  FakeSaveDialog dialog;
  dialog.answer = dir_ / "rapor.pdf";
  {
    std::ofstream existing(dialog.answer);
    // Longer than the 16-byte body, so a save that overwrote without truncating would leave a tail
    // behind and fail the comparison.
    existing << "an older and much longer file that must be replaced entirely";
  }
  for (const char* path : {"/files/report.pdf", "/redirected"}) {
    auto saved = vesmaro::transfer::download_attachment_to_path(server_.origin() + path, "  con.pdf ", dialog);
    ASSERT_TRUE(saved.has_value()) << path;
    EXPECT_EQ(*saved, dialog.answer.string());
    EXPECT_EQ(read_file(dialog.answer), std::string("%PDF-1.7\0binary\xff", 16));
  }
  // The suggested name was trimmed and given an underscore, since CON is a reserved device name on
  // Windows even with an extension. The dialog is asked once for each download, and the redirect
  // does not change the suggestion.
  EXPECT_EQ(dialog.proposals, (std::vector<std::string>{"_con.pdf", "_con.pdf"}));
}

TEST_F(DownloadTest, ReportsEachFailureWithItsText) {
  chmod(dir_.c_str(), 0500);
  bool can_write_anyway = access(dir_.c_str(), W_OK) == 0;  // running as root
  struct Case {
    std::string url;
    FakeSaveDialog::Mode mode;
    std::filesystem::path target;
    std::string text;
    size_t requests_made;
  };
  // The last column pins the order of work. A bad address or a broken dialog stops before any
  // request, hence 0. A missing file and an unwritable target are noticed only after the server
  // was asked, hence 1.
  std::vector<Case> cases = {
      {"mailto:a@example.com", FakeSaveDialog::Mode::Choose, dir_ / "x",
       "Yalnızca http veya https dosyaları indirilebilir.", 0},
      {"::", FakeSaveDialog::Mode::Choose, dir_ / "x", "Geçersiz dosya bağlantısı.", 0},
      {server_.origin() + "/files/report.pdf", FakeSaveDialog::Mode::Fail, dir_ / "x", "Kaydetme penceresi açılamadı.",
       0},
      {server_.origin() + "/files/missing.pdf", FakeSaveDialog::Mode::Choose, dir_ / "x", "Dosya indirilemedi.", 1},
      {server_.origin() + "/files/report.pdf", FakeSaveDialog::Mode::Choose, "/nonexistent-dir/x.pdf",
       "Dosya diske yazılamadı.", 1},
  };
  // Permission bits do not hold back the superuser, so this row would wrongly succeed there and is
  // added only when the folder really refuses writes.
  if (!can_write_anyway) {
    cases.push_back({server_.origin() + "/files/report.pdf", FakeSaveDialog::Mode::Choose, dir_ / "x.pdf",
                     "Dosya diske yazılamadı.", 1});
  }
  for (const auto& c : cases) {
    // The server is shared by the rows, so only the difference in the count says what this one
    // sent.
    size_t before = server_.requests().size();
    FakeSaveDialog dialog;
    dialog.mode = c.mode;
    dialog.answer = c.target;
    EXPECT_EQ(failure_of([&] { vesmaro::transfer::download_attachment_to_path(c.url, "x.pdf", dialog); }), c.text)
        << c.url;
    EXPECT_EQ(server_.requests().size() - before, c.requests_made) << c.url;
  }
}

TEST_F(DownloadTest, CancelledDialogSendsNoRequest) {
  FakeSaveDialog dialog;
  dialog.mode = FakeSaveDialog::Mode::Cancel;
  auto saved =
      vesmaro::transfer::download_attachment_to_path(server_.origin() + "/files/report.pdf", "report.pdf", dialog);
  // Cancelling is not a failure: the call returns without a path and does not throw.
  EXPECT_FALSE(saved.has_value());
  EXPECT_EQ(dialog.proposals.size(), 1u);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(DownloadTest, BodyThatBreaksOffIsAReadFailure) {
  server_.http().Get("/files/truncated", [](const httplib::Request&, httplib::Response& res) {
    // The provider announces 1000 bytes and is called again after each write. At offset 0 it sends
    // ten, at offset 10 it returns false, which ends the connection early.
    res.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // closes the connection after 10 of 1000 bytes
      sink.write("0123456789", 10);
      return true;
    });
  });
  FakeSaveDialog dialog;
  dialog.answer = dir_ / "t.bin";
  EXPECT_EQ(failure_of([&] {
              vesmaro::transfer::download_attachment_to_path(server_.origin() + "/files/truncated", "t", dialog);
            }),
            "Dosya verisi okunamadı.");
  // A body that breaks off must not leave a partial file under the name the user chose.
  EXPECT_FALSE(std::filesystem::exists(dialog.answer));
}
}  // namespace

namespace {

TEST(DesktopProxy, ProxyUrisBecomeWhatLibcurlTakes) {
  // An empty string means connecting directly, while nullopt means the address is unusable, by its
  // scheme or for lack of a host. The socks forms map to socks5h and socks4a, with which curl
  // leaves resolving host names to the proxy.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"direct://", ""},
      {"http://proxy.lan:3128", "http://proxy.lan:3128"},
      {"https://proxy.lan:443", "https://proxy.lan:443"},
      {"socks://proxy.lan:1080", "socks5h://proxy.lan:1080"},
      {"socks5://proxy.lan:1080", "socks5h://proxy.lan:1080"},
      {"socks4://proxy.lan:1080", "socks4a://proxy.lan:1080"},
      {"ftp://proxy.lan", std::nullopt},
      {"http://", std::nullopt},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(vesmaro::transfer::curl_proxy_for(uri), expected) << uri;
}

TEST(DesktopProxy, UploadsGoThroughTheProxyTheDesktopNamesForTheAddress) {
  LocalServer proxy;  // an HTTP proxy receives the request with the whole address as its target
  proxy.http().Post(R"(.*)", [&proxy](const httplib::Request& req, httplib::Response& res) {
    proxy.capture(req);
    res.status = 204;
  });
  std::vector<std::string> asked;
  TransferSettings settings;
  // Plays the desktop's proxy lookup: direct for one host, the local proxy for the others. It
  // notes what it was asked, so the test can see that the full address was passed, query included.
  settings.proxy = [&](const std::string& url) -> std::optional<std::string> {
    asked.push_back(url);
    if (url.find("direct.test") != std::string::npos) return std::string();
    return proxy.origin();
  };
  auto bytes = bytes_of("through the proxy");
  vesmaro::transfer::upload_presigned_post({"http://storage.test/store?x=1", {{"key", "k"}}, "p.txt", bytes}, settings);
  auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The recorded path leaves out the query, so ?x=1 is absent here although it was part of the
  // upload address.
  EXPECT_EQ(requests[0].path, "http://storage.test/store");
  ASSERT_EQ(requests[0].parts.size(), 2u);
  EXPECT_EQ(asked, std::vector<std::string>{"http://storage.test/store?x=1"});

  // "direct://": no proxy, not even one from the environment; the name does not resolve here.
  ::setenv("http_proxy", proxy.origin().c_str(), 1);
  // With the variable set, curl would fall back to that proxy if no proxy option were given, and
  // the upload would succeed with 204. The failure therefore shows that "direct" was passed on
  // explicitly.
  EXPECT_EQ(failure_of([&] {
              vesmaro::transfer::upload_presigned_post({"http://direct.test/store", {}, "p.txt", bytes}, settings);
            }),
            "Dosya depolama servisine güvenli bağlantı kurulamadı.");
  ::unsetenv("http_proxy");
  EXPECT_EQ(proxy.requests().size(), 1u);
}

}  // namespace

namespace {

TEST(UploadPresignedPost, AnAnswerCutOffAfterASuccessStatusIsAFailure) {
  LocalServer server;
  // The storage reads the whole file, says 200 with a 1000-byte answer, and the connection breaks after 10.
  server.http().Post("/store", [](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    // The status line and headers are complete and say success; only the body is short. That
    // separates this case from a refused connection or an error status.
    res.set_content_provider(1000, "application/xml", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      sink.write("<PostRespo", 10);
      return true;
    });
  });
  auto bytes = bytes_of("the file");
  // A success status alone is not enough: the upload counts as done only when the whole answer has
  // been read.
  EXPECT_EQ(failure_of([&] {
              vesmaro::transfer::upload_presigned_post({server.origin() + "/store", {{"key", "k"}}, "a.txt", bytes});
            }),
            "Dosya depolama servisine güvenli bağlantı kurulamadı.");
}

}  // namespace
