#pragma once
// Files the page hands over as a stream: the page POSTs a file's body to the app's own scheme, the host
// writes it to an unlinked temporary file and answers a one-time token; a transfer command given
// {"staged": token} as its file bytes takes the file and streams it out. Nothing of the file is held in
// memory, and nothing is left on disk once the file is taken or the host ends.
//
// A file may also be *growing*: its whole size is declared with the first piece, the command takes it at
// once and sends while the page posts the further pieces, so handing the file over and sending it overlap.
// The sender waits for bytes not written yet; the file fails (and the send with it) when the page cancels
// it, when no piece comes for a while, when a piece would go past the declared size, or when the page is
// replaced.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vesmaro::transfer {

// Where on the app's own origin the page POSTs a file's body. The queries:
//   (none)                        a whole file, or its first piece; answers {"token": "..."}
//   after=<token>                 the next piece of the file the previous piece answered, which is taken,
//                                 extended and kept under a new token; answers {"token": "..."}
//   size=<total>                  the first piece of a growing file of `total` bytes; answers
//                                 {"token": "...", "append": "..."}: the command's token and the one the
//                                 further pieces name
//   append=<token>&offset=<n>     the piece of a growing file that starts at byte n; answers {}
//   cancel=<token>                the page gives up the growing file it appends to; answers {}
inline constexpr const char* kStagedFilePath = "/.host/staged-file";

// What a POST to kStagedFilePath asks for, read from its query.
struct StagedPiece {
  enum class Kind { Whole, After, Sized, Append, Cancel };
  Kind kind = Kind::Whole;
  std::string token;         // After, Append, Cancel
  std::uint64_t number = 0;  // Sized: the total; Append: the offset
};

// Nothing when the query is none of the forms above (an unknown key, a token that is not lower-case hex, a
// number that is not plain decimal digits or does not fit).
std::optional<StagedPiece> staged_piece(std::string_view query);

// One staged file: an open descriptor of a file that has no name any more.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  StagedFile(StagedFile&& other) noexcept { *this = std::move(other); }
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Appends bytes at the end. Throws std::runtime_error when the disk refuses them.
  void append(std::span<const std::uint8_t> bytes);
  // Reads up to `out.size()` bytes at `offset`; the count read (0 at the end). Throws on a read error.
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const;

  std::uint64_t size() const { return size_; }
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Thrown to the reader of a growing file that failed; what() says why (for the log).
struct StagedFileFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A staged file that may still be growing: the writer (the main loop) appends pieces in order, the reader (a
// transfer on a pool thread) reads by offset and waits for bytes not written yet. A complete file is one
// whose written size is its declared size.
class GrowingFile {
 public:
  using Clock = std::chrono::steady_clock;

  // `file` holds the bytes written so far; `total` is the declared size (at least file.size()). The reader
  // gives up once no bytes have come for `stall`.
  GrowingFile(StagedFile file, std::uint64_t total, Clock::duration stall);

  enum class Start { Ok, OutOfOrder, Failed };
  // Writer: a piece starting at `offset` begins; it must start where the written bytes end, and only one
  // piece is written at a time.
  Start start_piece(std::uint64_t offset);
  // Writer: appends bytes of the current piece. False (and the file fails) when they go past the declared
  // size or the file has failed; throws std::runtime_error (the file fails) when the disk refuses them.
  bool write(std::span<const std::uint8_t> bytes);
  // Writer: the current piece is in.
  void end_piece();

  // Either side: the file fails for good and a waiting reader wakes up. The first reason stays.
  void fail(const std::string& why);

  // Reader: up to `out.size()` bytes at `offset`, waiting until some are written; 0 at the declared end.
  // Throws StagedFileFailed when the file fails or no bytes came for the stall time.
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out);

  std::uint64_t total() const { return total_; }
  bool complete() const;
  bool failed() const;

 private:
  StagedFile file_;
  const std::uint64_t total_;
  const Clock::duration stall_;
  mutable std::mutex mutex_;
  std::condition_variable grown_;
  std::uint64_t written_;
  bool writing_ = false;
  std::optional<std::string> failure_;
  Clock::time_point last_progress_;
};

class StagedFiles {
 public:
  // At most this many files wait for a command; staging one more drops the oldest.
  static constexpr std::size_t kMaxWaiting = 8;
  // How long a transfer waits for the next bytes of a growing file before it fails.
  static constexpr std::chrono::seconds kDefaultStall{30};

  // `dir`: where the temporary files are made (empty: the system's temporary folder).
  explicit StagedFiles(std::filesystem::path dir = {});
  // Fails every growing file, so no transfer waits for a page that is gone.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // A new empty file without a name in the folder. Throws std::runtime_error.
  StagedFile create() const;
  // Keeps a written file under a new random token and answers the token.
  std::string keep(StagedFile file);
  // The whole file kept under `token` (by keep), once; nothing for an unknown or already taken token.
  std::optional<StagedFile> take(const std::string& token);

  // A growing file of `total` bytes, `file` holding its first ones, for start_piece/write and a reader.
  std::shared_ptr<GrowingFile> grow(StagedFile file, std::uint64_t total) const;
  struct GrowingTokens {
    std::string token;   // for the command, once
    std::string append;  // for the pieces and the cancel, until the file is complete or fails
  };
  // Keeps a growing file under two new random tokens.
  GrowingTokens keep_growing(std::shared_ptr<GrowingFile> file);
  // The growing file whose pieces come under `append`; nothing for an unknown token.
  std::shared_ptr<GrowingFile> appending(const std::string& append);
  // For a command: the file under `token`, whole or growing, once; nothing for an unknown or taken token.
  std::shared_ptr<GrowingFile> take_to_send(const std::string& token);
  // Lets go of a growing file that has failed, or is complete and taken by its command.
  void settle(const std::shared_ptr<GrowingFile>& file);
  // The page gives up the growing file under `append`: it fails, also for a command that takes it later.
  // False for an unknown token.
  bool cancel(const std::string& append);
  // The page that staged the files is gone: every file is dropped and every growing one fails.
  void drop_all();

  // How long a reader waits for the next bytes of files grown from now on.
  void set_stall(GrowingFile::Clock::duration stall) { stall_ = stall; }

 private:
  struct Entry {
    std::string token;   // the command's; empty once a command took the file
    std::string append;  // growing files only
    StagedFile whole;
    std::shared_ptr<GrowingFile> growing;
  };
  void add(Entry entry);  // with the lock held

  std::filesystem::path dir_;
  GrowingFile::Clock::duration stall_ = kDefaultStall;
  std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace vesmaro::transfer
