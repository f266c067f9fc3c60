#include <gtest/gtest.h>

#include "bridge_support.h"
#include "lib/bridge/bridge.h"
#include "lib/transfer/commands.h"
#include "lib/tray/commands.h"
#include "local_servers.h"

namespace {
using namespace vesmaro;
using bridge::Json;
using bridge::Outcome;

struct Cancelling : transfer::SaveDialog {
  int asked = 0;
  std::optional<std::filesystem::path> choose_save_path(const std::string&) override {
    ++asked;
    return std::nullopt;
  }
};

struct Recording : links::UrlOpener {
  std::vector<std::string> opened;
  void open(const std::string& url) override { opened.push_back(url); }
};

struct Entry : tray::MenuEntry {
  bool enabled = false, checked = false;
  void set_enabled(bool v) override { enabled = v; }
  void set_checked(bool v) override { checked = v; }
};

struct Fixture {
  FakeMainLoop loop;
  std::unique_ptr<bridge::Bridge> bridge;
  Cancelling dialog;
  Recording opener;
  transfer::StagedFiles staged;
  std::vector<std::shared_ptr<Entry>> entries;
  std::unique_ptr<tray::TrayMenuState> state;
  bool tray_ready = true;

  Fixture() {
    bridge::Settings s;
    s.grants = bridge::main_window_grants();
    s.allowed_origins = {"vesmaro-app://localhost"};
    s.workers = 2;
    bridge = std::make_unique<bridge::Bridge>(s, [this](std::function<void()> t) { loop.post(std::move(t)); });
    bridge->set_evaluate([](const std::string&) {});
    transfer::register_transfer_commands(*bridge, dialog, opener, staged);
    for (int i = 0; i < 6; ++i) entries.push_back(std::make_shared<Entry>());
    state = std::make_unique<tray::TrayMenuState>(entries[0], entries[1], entries[2], entries[3], entries[4],
                                                  entries[5], [](const std::string&) {});
    tray::register_tray_commands(*bridge, [this] { return tray_ready ? state.get() : nullptr; });
  }

  Outcome invoke(const std::string& command, const Json& args) {
    std::optional<Outcome> got;
    bridge->handle(Json{{"command", command}, {"args", args}}.dump(), "vesmaro-app://localhost",
                   [&](const Outcome& o) { got = o; });
    EXPECT_TRUE(loop.run_until([&] { return got.has_value(); }));
    return got.value_or(Outcome::failure("no answer"));
  }
};

// A storage stand-in that keeps the file field of every form posted to /store.
struct Storage {
  vesmaro::testing::LocalServer server;
  std::vector<std::string> stored;
  Storage() {
    server.http().Post("/store", [this](const httplib::Request& req, httplib::Response& res) {
      stored.push_back(req.get_file_value("file").content);
      res.status = 204;
    });
  }
  std::string url() { return server.origin() + "/store"; }
};

TEST(TransferCommands, UploadTakesTheBytesAsNumbersOrBase64) {
  Storage storage;
  std::vector<std::string>& stored = storage.stored;
  Fixture f;
  const std::string url = storage.url();
  const Json fields = {{"key", "k"}, {"Content-Type", "application/octet-stream"}};
  struct Case {
    Json bytes;
    bool ok;
  };
  const Case cases[] = {
      {Json::array({0, 1, 2, 255, 104}), true},
      {"AAEC/2g=", true},
      {"", true},
      {Json::array({0, 256}), false},
      {Json::array({-1}), false},
      {"not base64!", false},
      {Json::object(), false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    auto before = stored.size();
    auto outcome = f.invoke("upload_presigned_post",
                            {{"url", url}, {"fields", fields}, {"fileName", "a.bin"}, {"fileBytes", c.bytes}});
    EXPECT_EQ(outcome.ok, c.ok) << c.bytes.dump() << " -> " << outcome.value.dump();
    EXPECT_EQ(stored.size() - before, c.ok ? 1u : 0u) << c.bytes.dump();
  }
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0], std::string("\x00\x01\x02\xff"
                                   "h",
                                   5));
  EXPECT_EQ(stored[1], stored[0]);
  EXPECT_EQ(stored[2], "");
}

TEST(TransferCommands, UploadTakesAStagedFileOnceByItsToken) {
  Storage storage;
  std::vector<std::string>& stored = storage.stored;
  Fixture f;
  // The file arrives in pieces, as the page's stream delivers it; larger than any one read of libcurl's.
  std::string content;
  for (int i = 0; i < 300000; ++i) content += static_cast<char>((i * 31 + (i >> 8)) & 0xff);
  transfer::StagedFile file = f.staged.create();
  for (std::size_t at = 0; at < content.size(); at += 70000) {
    const std::string piece = content.substr(at, 70000);
    file.append({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
  }
  const std::string token = f.staged.keep(std::move(file));
  EXPECT_EQ(token.size(), 32u);
  auto upload = [&](const Json& bytes) {
    return f.invoke(
        "upload_presigned_post",
        {{"url", storage.url()}, {"fields", {{"key", "k"}}}, {"fileName", "big.bin"}, {"fileBytes", bytes}});
  };
  auto outcome = upload({{"staged", token}});
  ASSERT_TRUE(outcome.ok) << outcome.value.dump();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0] == content) << "stored " << stored[0].size() << " bytes of " << content.size();

  // One use per token; unknown tokens and other shapes are refused before anything is sent.
  for (const Json& bytes : {Json{{"staged", token}}, Json{{"staged", "0123456789abcdef0123456789abcdef"}},
                            Json{{"staged", 7}}, Json{{"token", token}}}) {
    EXPECT_FALSE(upload(bytes).ok) << bytes.dump();
  }
  EXPECT_EQ(stored.size(), 1u);
}

TEST(StagedFiles, OnlyTheNewestFilesWaitAndEachIsTakenOnce) {
  transfer::StagedFiles staged;
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i <= transfer::StagedFiles::kMaxWaiting; ++i) {
    transfer::StagedFile file = staged.create();
    const std::uint8_t byte = static_cast<std::uint8_t>(i);
    file.append({&byte, 1});
    tokens.push_back(staged.keep(std::move(file)));
  }
  EXPECT_FALSE(staged.take(tokens[0])) << "the oldest gives way to a new one";
  auto last = staged.take(tokens.back());
  ASSERT_TRUE(last);
  std::uint8_t got[4] = {};
  EXPECT_EQ(last->read_at(0, got), 1u);
  EXPECT_EQ(got[0], transfer::StagedFiles::kMaxWaiting);
  EXPECT_FALSE(staged.take(tokens.back()));
  EXPECT_TRUE(staged.take(tokens[1]));
}

TEST(StagedFiles, APieceNamesTheFileItContinuesInItsQuery) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(transfer::staged_piece_after(""), "") << "no query: a new file";
  EXPECT_EQ(transfer::staged_piece_after("after=" + token), token);
  for (const std::string& query : std::vector<std::string>{"after=", "after=XYZ", "after=" + token + "&x=1",
                                                           "token=" + token, "After=" + token, "after=../" + token}) {
    EXPECT_FALSE(transfer::staged_piece_after(query)) << query;
  }
}

TEST(TransferCommands, FailuresReachThePageAsPlainTexts) {
  Fixture f;
  struct Case {
    const char* command;
    Json args;
    Json value;  // null: success with a null result
    bool ok;
  };
  const Case cases[] = {
      {"upload_presigned_post",
       {{"url", "ftp://x/"}, {"fields", Json::object()}, {"fileName", "a"}, {"fileBytes", "AA=="}},
       "Yalnızca http veya https yükleme bağlantıları desteklenir.",
       false},
      {"download_attachment_to_path", {{"url", "http://127.0.0.1:9/f"}, {"fileName", "a"}}, nullptr, true},
      {"download_attachment_to_path",
       {{"url", "data:text/plain,x"}, {"fileName", "a"}},
       "Yalnızca http veya https dosyaları indirilebilir.",
       false},
      {"open_external_url",
       {{"url", "javascript:alert(1)"}},
       "Yalnızca http veya https bağlantıları açılabilir.",
       false},
      {"open_external_url", {{"url", "düz metin"}}, "Geçersiz bağlantı.", false},
      {"open_external_url", {{"url", "HTTPS://Example.com"}}, nullptr, true},
  };
  for (const auto& c : cases) {
    auto outcome = f.invoke(c.command, c.args);
    EXPECT_EQ(outcome.ok, c.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(outcome.value, c.value) << c.command << " " << c.args.dump();
  }
  EXPECT_EQ(f.dialog.asked, 1);
  EXPECT_EQ(f.opener.opened, std::vector<std::string>{"https://example.com/"});
}

TEST(TrayCommand, SyncChecksItsArgumentsAndReportsAMissingMenu) {
  Fixture f;
  auto ok = f.invoke("sync_tray_menu_state", {{"isAuthenticated", true}, {"presencePreference", "idle"}});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, nullptr);
  EXPECT_TRUE(f.entries[0]->enabled && f.entries[1]->enabled && f.entries[3]->checked);

  for (const Json& args :
       {Json{{"isAuthenticated", "true"}, {"presencePreference", "idle"}}, Json{{"isAuthenticated", false}}}) {
    auto refused = f.invoke("sync_tray_menu_state", args);
    EXPECT_FALSE(refused.ok) << args.dump();
    EXPECT_NE(refused.value, "Tray menüsü güncellenemedi.");
  }
  EXPECT_TRUE(f.entries[0]->enabled) << "a refused call changes nothing";

  f.tray_ready = false;
  auto missing = f.invoke("sync_tray_menu_state", {{"isAuthenticated", false}, {"presencePreference", "online"}});
  EXPECT_EQ(missing.value, "Tray menüsü güncellenemedi.");
}
}  // namespace
