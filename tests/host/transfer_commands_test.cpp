/*
 * Exercises uploads, downloads, link opening and the tray menu through the bridge a page would
 * use, and the staged files that uploads read from. Commands go into the bridge as JSON, and their
 * outcomes arrive while the test runs the fake main loop. Uploads end at a local HTTP server that
 * keeps what arrived, so the sent bytes can be compared with the source. Staged files are also
 * driven directly: a growing file takes its pieces under one token and is sent under another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge_support.h"
#include "lib/bridge/bridge.h"
#include "lib/transfer/commands.h"
#include "lib/tray/commands.h"
#include "local_servers.h"

namespace {
using namespace vesmaro;
using bridge::Json;
using bridge::Outcome;

// Answers like a user who closes the save dialog, and counts the questions so a test can tell
// whether a command got as far as asking.
struct Cancelling : transfer::SaveDialog {
  int asked = 0;
  std::optional<std::filesystem::path> choose_save_path(const std::string&) override {
    ++asked;
    return std::nullopt;
  }
};

// Keeps the links in place of opening them, so a test sees the exact form that would be opened.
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
  // Declared before the bridge, which posts into it, so it is destroyed after the bridge.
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
    // Tasks the bridge posts are queued in the loop and wait there until a test runs it.
    bridge = std::make_unique<bridge::Bridge>(s, [this](std::function<void()> t) { loop.post(std::move(t)); });
    bridge->set_evaluate([](const std::string&) {});
    transfer::register_transfer_commands(*bridge, dialog, opener, staged);
    // The entries keep the order of the constructor's arguments, so tests name a menu item by its
    // index.
    for (int i = 0; i < 6; ++i) entries.push_back(std::make_shared<Entry>());
    state = std::make_unique<tray::TrayMenuState>(entries[0], entries[1], entries[2], entries[3], entries[4],
                                                  entries[5], [](const std::string&) {});
    // The menu is looked up when the command runs, so a test can clear tray_ready after setup and
    // have the command find no menu.
    tray::register_tray_commands(*bridge, [this] { return tray_ready ? state.get() : nullptr; });
  }

  // Sends one command from the allowed origin and runs the loop until its outcome is in. If none
  // comes before the loop gives up, the expectation fails and the caller gets a made-up failure,
  // so it never reads an empty optional.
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
    // The handler holds this, so a Storage must stay where it was built. The content is added
    // before the reply goes out, so it is there once an upload has reported success.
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
  // The first two cases are the same five bytes, 0 1 2 255 104, as numbers and as base64. Empty
  // text is a valid empty file, while a number outside 0 to 255 or a value of another type is
  // refused.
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
    // Comparing the count before and after shows that a refused value posts nothing, not merely
    // that the command reports a failure.
    auto before = stored.size();
    auto outcome = f.invoke("upload_presigned_post",
                            {{"url", url}, {"fields", fields}, {"fileName", "a.bin"}, {"fileBytes", c.bytes}});
    EXPECT_EQ(outcome.ok, c.ok) << c.bytes.dump() << " -> " << outcome.value.dump();
    EXPECT_EQ(stored.size() - before, c.ok ? 1u : 0u) << c.bytes.dump();
  }
  ASSERT_EQ(stored.size(), 3u);
  // The length 5 is given because the content starts with a NUL, at which a plain literal would
  // end as empty.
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
  // Adding i >> 8 shifts the pattern by one every 256 bytes. Without it the content would repeat
  // every 256 bytes, and blocks stored in the wrong order could still compare equal.
  for (int i = 0; i < 300000; ++i) content += static_cast<char>((i * 31 + (i >> 8)) & 0xff);
  transfer::StagedFile file = f.staged.create();
  // 300000 bytes in steps of 70000 make five pieces, the last of 20000.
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
  // Compared as a boolean, so a mismatch prints two sizes and not 300000 bytes of content.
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
  // The loop runs to kMaxWaiting inclusive and so keeps one file too many, which pushes out the
  // first. Each file holds its own index as its one byte, so the last is recognised by the value
  // kMaxWaiting.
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
  // A read near the end returns what there is: one byte, though the buffer has room for four.
  EXPECT_EQ(last->read_at(0, got), 1u);
  EXPECT_EQ(got[0], transfer::StagedFiles::kMaxWaiting);
  EXPECT_FALSE(staged.take(tokens.back()));
  // The second oldest is still there, so one extra file costs exactly one waiting file.
  EXPECT_TRUE(staged.take(tokens[1]));
}

TEST(StagedFiles, APieceSaysInItsQueryWhichFileItBelongsTo) {
  using Kind = transfer::StagedPiece::Kind;
  const std::string token = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string query;
    Kind kind;
    std::string token;
    std::uint64_t number;
  };
  // number carries the total for size and the offset for append, and stays 0 for the other kinds.
  // A size of 0 is allowed, since an empty file can be sent too.
  const Case good[] = {
      {"", Kind::Whole, "", 0},
      {"after=" + token, Kind::After, token, 0},
      {"size=0", Kind::Sized, "", 0},
      {"size=26214400", Kind::Sized, "", 26214400},
      {"append=" + token + "&offset=4194304", Kind::Append, token, 4194304},
      {"cancel=" + token, Kind::Cancel, token, 0},
  };
  for (const auto& c : good) {
    const auto piece = transfer::staged_piece(c.query);
    ASSERT_TRUE(piece) << c.query;
    EXPECT_EQ(piece->kind, c.kind) << c.query;
    EXPECT_EQ(piece->token, c.token) << c.query;
    EXPECT_EQ(piece->number, c.number) << c.query;
  }
  // Names, case and order must match exactly, with no extra parameter. Numbers are plain decimal
  // digits that fit 64 bits, which the long row of nines does not, and a token cannot carry path
  // characters.
  for (const std::string& query : std::vector<std::string>{
           "after=", "after=XYZ", "after=" + token + "&x=1", "token=" + token, "After=" + token, "after=../" + token,
           "size=", "size=-1", "size=+5", "size=1e6", "size=99999999999999999999", "size=5&offset=0", "append=" + token,
           "append=" + token + "&offset=", "append=" + token + "&offset=0x10", "offset=0&append=" + token,
           "append=../x&offset=0", "cancel=", "cancel=" + token + "&offset=0"}) {
    EXPECT_FALSE(transfer::staged_piece(query)) << query;
  }
}

namespace {
// The result only points into text, so text must outlive it. A temporary passed within one call,
// as below, lasts until that call has returned.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes a piece as the app scheme does: in order, in a few writes.
transfer::GrowingFile::Start append_piece(transfer::GrowingFile& file, std::uint64_t offset, const std::string& piece) {
  const auto start = file.start_piece(offset);
  // A refused start opens no piece, so there is nothing to write or end and the reason goes
  // straight back.
  if (start != transfer::GrowingFile::Start::Ok) return start;
  for (std::size_t at = 0; at < piece.size(); at += 50000) {
    if (!file.write(bytes_of(piece.substr(at, 50000)))) return transfer::GrowingFile::Start::Failed;
  }
  file.end_piece();
  return start;
}

// A growing file of `total` bytes whose first piece is in, kept under its two tokens.
std::pair<std::shared_ptr<transfer::GrowingFile>, transfer::StagedFiles::GrowingTokens> grow(
    transfer::StagedFiles& staged, std::uint64_t total, const std::string& first) {
  // The first piece goes in before the file gets its tokens, so nothing can look the file up by
  // token until then.
  auto file = staged.grow(staged.create(), total);
  EXPECT_EQ(append_piece(*file, 0, first), transfer::GrowingFile::Start::Ok);
  return {file, staged.keep_growing(file)};
}
}  // namespace

TEST(TransferCommands, UploadSendsAGrowingFileWhileItsPiecesComeIn) {
  Storage storage;
  Fixture f;
  std::string content;
  for (int i = 0; i < 300000; ++i) content += static_cast<char>((i * 31 + (i >> 8)) & 0xff);
  // 70000 of 300000 bytes are in when the command starts, so the upload has to begin with 230000
  // still to come.
  auto [file, tokens] = grow(f.staged, content.size(), content.substr(0, 70000));
  std::optional<Outcome> got;
  f.bridge->handle(Json{{"command", "upload_presigned_post"},
                        {"args",
                         {{"url", storage.url()},
                          {"fields", {{"key", "k"}}},
                          {"fileName", "big.bin"},
                          {"fileBytes", {{"staged", tokens.token}}}}}}
                       .dump(),
                   "vesmaro-app://localhost", [&](const Outcome& o) { got = o; });
  // The loop is expected to run out of its 300 ms, since an early outcome would mean the send
  // ended without the rest.
  EXPECT_FALSE(f.loop.run_until([&] { return got.has_value(); }, std::chrono::milliseconds(300)))
      << "the send waits for the rest of the file";
  EXPECT_FALSE(f.staged.take_to_send(tokens.token)) << "the command has taken the file";
  // Three more pieces follow, at 70000, 170000 and 270000, the last of 30000 bytes. Each is
  // settled as it ends, and after the last one the append token must no longer find the file.
  for (std::size_t at = 70000; at < content.size(); at += 100000) {
    ASSERT_EQ(append_piece(*file, at, content.substr(at, 100000)), transfer::GrowingFile::Start::Ok);
    f.staged.settle(file);
  }
  ASSERT_TRUE(f.loop.run_until([&] { return got.has_value(); }));
  ASSERT_TRUE(got->ok) << got->value.dump();
  ASSERT_EQ(storage.stored.size(), 1u);
  EXPECT_TRUE(storage.stored[0] == content) << "stored " << storage.stored[0].size() << " of " << content.size();
  EXPECT_FALSE(f.staged.appending(tokens.append)) << "a complete file takes no more pieces";
}

TEST(TransferCommands, UploadOfAGrowingFileFailsWhenItsPiecesStopOrThePageGoes) {
  Storage storage;
  // The storage has the request's head once the send has begun (and taken the file); its body is read after.
  std::atomic<int> begun = 0;
  storage.server.http().set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
    ++begun;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  Fixture f;
  // A short stall limit lets the first ending, where the pieces just stop, fail quickly.
  f.staged.set_stall(std::chrono::milliseconds(200));
  const std::function<void(transfer::StagedFiles::GrowingTokens&)> endings[] = {
      [](auto&) {},  // no piece comes any more
      [&](auto& tokens) { EXPECT_TRUE(f.staged.cancel(tokens.append)); },
      [&](auto&) { f.bridge->page_started(); },
  };
  for (const auto& end : endings) {
    const int before = begun;
    auto [file, tokens] = grow(f.staged, 1000, std::string(600, 'x'));
    std::optional<Outcome> got;
    f.bridge->handle(Json{{"command", "upload_presigned_post"},
                          {"args",
                           {{"url", storage.url()},
                            {"fields", Json::object()},
                            {"fileName", "a"},
                            {"fileBytes", {{"staged", tokens.token}}}}}}
                         .dump(),
                     "vesmaro-app://localhost", [&](const Outcome& o) { got = o; });
    // The ending must come after the request has begun. Earlier it could hit a file the command
    // had not yet taken, which is a different path with its own test below. The five seconds keep
    // a send that never starts from hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (begun == before && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(begun, before) << "the send did not begin";
    end(tokens);
    ASSERT_TRUE(f.loop.run_until([&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(got->value, "Dosya depolama servisine güvenli bağlantı kurulamadı.");
    EXPECT_TRUE(file->failed());
    // 600 is the right next offset, so the refusal comes from the file having failed and not from
    // the order.
    EXPECT_EQ(append_piece(*file, 600, std::string(400, 'y')), transfer::GrowingFile::Start::Failed);
    EXPECT_FALSE(f.staged.appending(tokens.append)) << "a failed file takes no more pieces";
  }
  EXPECT_TRUE(storage.stored.empty());
}

TEST(TransferCommands, AGrowingFileCancelledBeforeItsCommandTakesItFailsTheCommand) {
  Storage storage;
  Fixture f;
  auto [file, tokens] = grow(f.staged, 1000, std::string(600, 'x'));
  ASSERT_TRUE(f.staged.cancel(tokens.append));
  EXPECT_FALSE(f.staged.appending(tokens.append)) << "a cancelled file takes no more pieces";
  EXPECT_FALSE(f.staged.cancel(tokens.append)) << "nor a second cancel";
  // The command answers with the same text as when a send breaks off midway, so a cancel reads
  // alike to the page whether it comes before or after the command.
  const Outcome got = f.invoke("upload_presigned_post", {{"url", storage.url()},
                                                         {"fields", Json::object()},
                                                         {"fileName", "a"},
                                                         {"fileBytes", {{"staged", tokens.token}}}});
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.value, "Dosya depolama servisine güvenli bağlantı kurulamadı.");
  EXPECT_FALSE(f.staged.take_to_send(tokens.token)) << "the command took the file once";
  EXPECT_TRUE(storage.stored.empty());
}

TEST(StagedFiles, AReaderWaitsForTheBytesOfAGrowingFile) {
  transfer::StagedFiles staged;
  auto [file, tokens] = grow(staged, 10, "abcd");
  std::string read;
  // The thread takes its own copy of the shared pointer, so the file stays alive for as long as it
  // reads.
  std::thread reader([&, file = file] {
    std::uint8_t buffer[8];
    for (std::uint64_t at = 0;;) {
      // read_at waits while the byte at this offset has not come, and returns 0 only at the
      // declared end. A reader that gets abcd first then waits for the piece at offset 4.
      const std::size_t n = file->read_at(at, buffer);
      if (n == 0) return;
      read.append(reinterpret_cast<const char*>(buffer), n);
      at += n;
    }
  });
  EXPECT_EQ(append_piece(*file, 4, "efg"), transfer::GrowingFile::Start::Ok);
  EXPECT_EQ(append_piece(*file, 7, "hij"), transfer::GrowingFile::Start::Ok);
  // Joining comes before looking at read, which the thread writes without a lock.
  reader.join();
  EXPECT_EQ(read, "abcdefghij");
  EXPECT_TRUE(file->complete());
}

TEST(StagedFiles, AGrowingFileTakesItsPiecesInOrderAndUpToItsSize) {
  using Start = transfer::GrowingFile::Start;
  transfer::StagedFiles staged;
  auto [file, tokens] = grow(staged, 10, "abcd");
  EXPECT_EQ(file->start_piece(0), Start::OutOfOrder) << "again from the start";
  EXPECT_EQ(file->start_piece(6), Start::OutOfOrder) << "a gap";
  ASSERT_EQ(file->start_piece(4), Start::Ok);
  EXPECT_EQ(file->start_piece(4), Start::OutOfOrder) << "while another piece is coming in";
  // Two bytes bring the file to 6 of 10. The next five would make 11, so that write is refused and
  // the whole file fails with it.
  EXPECT_TRUE(file->write(bytes_of("ef")));
  EXPECT_FALSE(file->write(bytes_of("ghijk"))) << "past the declared size";
  EXPECT_TRUE(file->failed());
  std::uint8_t buffer[4];
  // The byte at offset 0 had long arrived, yet reading it throws: a failure takes the whole file,
  // not just the missing part.
  EXPECT_THROW(file->read_at(0, buffer), transfer::StagedFileFailed);

  // A first piece larger than the whole.
  auto big = staged.grow(staged.create(), 3);
  ASSERT_EQ(big->start_piece(0), Start::Ok);
  EXPECT_FALSE(big->write(bytes_of("abcd")));
  // A file of nothing is complete at once and reads as empty.
  auto [empty, empty_tokens] = grow(staged, 0, "");
  EXPECT_TRUE(empty->complete());
  // A read of 0 bytes at once shows that an empty file does not keep its reader waiting.
  EXPECT_EQ(staged.take_to_send(empty_tokens.token)->read_at(0, buffer), 0u);
}

TEST(StagedFiles, TheTokensOfAGrowingFileServeOneRoleEach) {
  transfer::StagedFiles staged;
  auto [file, tokens] = grow(staged, 10, "abcd");
  EXPECT_EQ(tokens.token.size(), 32u);
  EXPECT_EQ(tokens.append.size(), 32u);
  EXPECT_NE(tokens.token, tokens.append);
  EXPECT_FALSE(staged.take_to_send(tokens.append)) << "the append token sends nothing";
  EXPECT_FALSE(staged.appending(tokens.token)) << "the command token appends nothing";
  EXPECT_FALSE(staged.cancel(tokens.token)) << "nor cancels";
  EXPECT_FALSE(staged.take(tokens.token)) << "a growing file is not continued with ?after=";
  // Both tokens lead to the same object, so bytes appended through one reach the sender that took
  // the file through the other.
  EXPECT_EQ(staged.appending(tokens.append), file);
  EXPECT_EQ(staged.take_to_send(tokens.token), file);
  EXPECT_FALSE(staged.take_to_send(tokens.token)) << "once";
  EXPECT_EQ(staged.appending(tokens.append), file) << "the pieces still come after the command took it";

  // A whole file kept by the ?after= chain is sent the same way.
  transfer::StagedFile whole = staged.create();
  whole.append(bytes_of("xyz"));
  // A kept whole file comes out in the same form as a growing one, already complete at 3 of 3
  // bytes, so a sender has one kind of file to read.
  const auto sent = staged.take_to_send(staged.keep(std::move(whole)));
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sent->complete());
  EXPECT_EQ(sent->total(), 3u);
}

TEST(StagedFiles, GrowingFilesCountAmongTheWaitingOnes) {
  transfer::StagedFiles staged;
  auto [oldest, oldest_tokens] = grow(staged, 10, "a");
  auto [taken, taken_tokens] = grow(staged, 10, "b");
  // Taking this file to send frees its place, so only the oldest is waiting before the loop.
  ASSERT_TRUE(staged.take_to_send(taken_tokens.token));
  // Adding kMaxWaiting - 1 files fills the places exactly and nothing gives way yet. The one after
  // the loop is too many.
  for (std::size_t i = 1; i < transfer::StagedFiles::kMaxWaiting; ++i) grow(staged, 10, "c");
  EXPECT_FALSE(oldest->failed());
  grow(staged, 10, "d");
  EXPECT_TRUE(oldest->failed()) << "the oldest waiting file gives way";
  EXPECT_FALSE(staged.appending(oldest_tokens.append));
  EXPECT_FALSE(taken->failed()) << "a file being sent is not waiting";
  EXPECT_TRUE(staged.appending(taken_tokens.append));
}

TEST(TransferCommands, FailuresReachThePageAsPlainTexts) {
  Fixture f;
  struct Case {
    const char* command;
    Json args;
    Json value;  // null: success with a null result
    bool ok;
  };
  // The first download stops at the closed dialog, which counts as success with a null result, so
  // it needs no server behind its address.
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
  // Two downloads ran but one question was asked, so the data: link was refused before the dialog.
  EXPECT_EQ(f.dialog.asked, 1);
  // The accepted link arrives with scheme and host in lower case and a slash as its path. The
  // refused ones never reach the opener.
  EXPECT_EQ(f.opener.opened, std::vector<std::string>{"https://example.com/"});
}

TEST(TrayCommand, SyncChecksItsArgumentsAndReportsAMissingMenu) {
  Fixture f;
  auto ok = f.invoke("sync_tray_menu_state", {{"isAuthenticated", true}, {"presencePreference", "idle"}});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, nullptr);
  EXPECT_TRUE(f.entries[0]->enabled && f.entries[1]->enabled && f.entries[3]->checked);

  // The first has text where a boolean belongs, the second lacks presencePreference. Their failure
  // must read differently from that of a missing menu.
  for (const Json& args :
       {Json{{"isAuthenticated", "true"}, {"presencePreference", "idle"}}, Json{{"isAuthenticated", false}}}) {
    auto refused = f.invoke("sync_tray_menu_state", args);
    EXPECT_FALSE(refused.ok) << args.dump();
    EXPECT_NE(refused.value, "Tray menüsü güncellenemedi.");
  }
  // The second refused call asked for signed out, so this also shows that none of its arguments
  // were applied before the refusal.
  EXPECT_TRUE(f.entries[0]->enabled) << "a refused call changes nothing";

  f.tray_ready = false;
  auto missing = f.invoke("sync_tray_menu_state", {{"isAuthenticated", false}, {"presencePreference", "online"}});
  EXPECT_EQ(missing.value, "Tray menüsü güncellenemedi.");
}
}  // namespace
