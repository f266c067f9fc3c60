#pragma once
// Files the page hands over as a stream: the page POSTs a file's body to the app's own scheme, the host
// writes it to an unlinked temporary file and answers a one-time token; a transfer command given
// {"staged": token} as its file bytes takes the file and streams it out. Nothing of the file is held in
// memory, and nothing is left on disk once the file is taken or the host ends.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vesmaro::transfer {

// Where on the app's own origin the page POSTs a file's body; the answer is {"token": "..."}. A file may come
// in pieces: the first POST without a query, each further one with "?after=<token>" naming the file the
// previous piece answered, which is taken, extended and kept under a new token.
inline constexpr const char* kStagedFilePath = "/.host/staged-file";

// The token named by the query of a POST to kStagedFilePath: "" for a new file, the token after "after=";
// nothing when the query is anything else.
std::optional<std::string> staged_piece_after(std::string_view query);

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

class StagedFiles {
 public:
  // At most this many files wait for a command; staging one more drops the oldest.
  static constexpr std::size_t kMaxWaiting = 8;

  // `dir`: where the temporary files are made (empty: the system's temporary folder).
  explicit StagedFiles(std::filesystem::path dir = {});

  // A new empty file without a name in the folder. Throws std::runtime_error.
  StagedFile create() const;
  // Keeps a written file under a new random token and answers the token.
  std::string keep(StagedFile file);
  // The file kept under `token`, once; nothing for an unknown or already taken token.
  std::optional<StagedFile> take(const std::string& token);

 private:
  std::filesystem::path dir_;
  std::mutex mutex_;
  std::deque<std::pair<std::string, StagedFile>> waiting_;
};

}  // namespace vesmaro::transfer
