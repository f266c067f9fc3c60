/*
 * Holds files that a page sends to the host until a command takes them by token. Queries are
 * parsed into pieces, a StagedFile owns the descriptor of a nameless temporary file, and a
 * GrowingFile lets one writer append while a reader waits for the bytes. StagedFiles keeps the
 * entries, whole or growing; a growing one has one token for sending and another for appending,
 * and its sending token is emptied once it is taken. The lock of StagedFiles is taken before that
 * of a GrowingFile, never the other way round.
 */
#include "lib/transfer/staged_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vesmaro::transfer {

namespace {
std::runtime_error system_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// 128 random bits as lower-case hex.
std::string random_token() {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("no random source for a staged file's token");
  unsigned char random[16];
  randombytes_buf(random, sizeof random);
  // 16 bytes give 32 hex digits, plus one char for the terminating NUL.
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  return hex;
}

// Compares in a time that does not depend on where the texts differ; an empty `kept` matches nothing.
bool same_token(const std::string& kept, const std::string& given) {
  // Emptied tokens mark entries that were taken or cancelled, so an empty argument must not find
  // them. The sizes have to agree before sodium_memcmp, which reads the same count from both
  // texts.
  return !kept.empty() && kept.size() == given.size() && sodium_memcmp(kept.data(), given.data(), kept.size()) == 0;
}
}  // namespace

// Accepts an empty query, "after=T", "cancel=T", "size=N" or "append=T&offset=N", with T in
// lower-case hex and N in plain decimal. The order is fixed: "offset=5&append=ab" gives nothing,
// like any other malformed query.
std::optional<StagedPiece> staged_piece(std::string_view query) {
  const auto is_token = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  };
  const auto number = [](std::string_view t) -> std::optional<std::uint64_t> {
    std::uint64_t n = 0;
    if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
    // A number above the 64-bit range makes from_chars report an error, so it is refused and does
    // not wrap.
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return n;
  };
  // "key=value" with the given key, the value after it.
  const auto value_of = [](std::string_view pair, std::string_view key) -> std::optional<std::string_view> {
    // The length test comes first to keep the index in range. "sizes=5" does not match the key
    // "size"; "size=" does, with an empty value that number() then refuses.
    if (pair.size() <= key.size() || !pair.starts_with(key) || pair[key.size()] != '=') return std::nullopt;
    return pair.substr(key.size() + 1);
  };
  if (query.empty()) return StagedPiece{};
  const std::size_t amp = query.find('&');
  const std::string_view first = query.substr(0, amp);
  const std::optional<std::string_view> second =
      amp == std::string_view::npos ? std::nullopt : std::optional(query.substr(amp + 1));
  if (!second) {
    for (const auto& [key, kind] :
         {std::pair{"after", StagedPiece::Kind::After}, std::pair{"cancel", StagedPiece::Kind::Cancel}}) {
      if (auto token = value_of(first, key); token && is_token(*token))
        return StagedPiece{kind, std::string(*token), 0};
    }
    if (auto total = value_of(first, "size")) {
      if (auto n = number(*total)) return StagedPiece{StagedPiece::Kind::Sized, {}, *n};
    }
    return std::nullopt;
  }
  const auto token = value_of(first, "append");
  const auto offset = value_of(*second, "offset");
  if (!token || !is_token(*token) || !offset) return std::nullopt;
  // Everything after "offset=" counts as the number, so a further "&x=1" makes the query invalid.
  const auto n = number(*offset);
  if (!n) return std::nullopt;
  return StagedPiece{StagedPiece::Kind::Append, std::string(*token), *n};
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // Leaves the source with -1, so its destructor closes nothing and the descriptor has a single
    // owner.
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void StagedFile::append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is treated as an error too; otherwise the loop could spin without progress.
    if (n <= 0) throw system_error("cannot write the staged file");
    // pwrite may take fewer bytes than offered. Size and span advance by what went in, so after a
    // later error size_ still counts exactly the bytes written.
    size_ += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

std::size_t StagedFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  while (true) {
    const ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw system_error("cannot read the staged file");
    // May be less than the buffer holds, and is 0 at the end of the file; callers must go by the
    // returned count.
    return static_cast<std::size_t>(n);
  }
}

GrowingFile::GrowingFile(StagedFile file, std::uint64_t total, Clock::duration stall)
    : file_(std::move(file)), total_(total), stall_(stall), written_(file_.size()), last_progress_(Clock::now()) {}

// Claims the single writer slot. A piece must begin exactly where the last one ended: with 100
// bytes written, offsets 90 and 110 are both out of order, and so is any piece while another is
// running. After Ok the caller has to call end_piece, or later pieces are refused.
GrowingFile::Start GrowingFile::start_piece(std::uint64_t offset) {
  std::lock_guard lock(mutex_);
  if (failure_) return Start::Failed;
  if (writing_ || offset != written_) return Start::OutOfOrder;
  writing_ = true;
  return Start::Ok;
}

bool GrowingFile::write(std::span<const std::uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return false;
    // Subtracting avoids an overflow and relies on written_ not exceeding total_. With a total of
    // 100 and 80 written, 20 more bytes pass and 21 fail the whole file.
    if (bytes.size() > total_ - written_) {
      failure_ = "a piece went past the declared size";
      grown_.notify_all();
      return false;
    }
  }
  // Only this (the writer's) thread changes the file's end, so the bytes go in outside the lock; the reader
  // sees them once `written_` says so.
  try {
    file_.append(bytes);
  } catch (const std::exception& e) {
    // Wakes a waiting reader with the same reason, while the writer's caller gets the exception.
    // fail takes the mutex itself, so it must be called without the lock held.
    fail(e.what());
    throw;
  }
  std::lock_guard lock(mutex_);
  written_ = file_.size();
  last_progress_ = Clock::now();
  grown_.notify_all();
  return true;
}

void GrowingFile::end_piece() {
  std::lock_guard lock(mutex_);
  writing_ = false;
}

void GrowingFile::fail(const std::string& why) {
  std::lock_guard lock(mutex_);
  // The first reason is kept, so a later clean-up call cannot hide the original cause.
  if (!failure_) failure_ = why;
  grown_.notify_all();
}

std::size_t GrowingFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::uint64_t available = 0;
  {
    std::unique_lock lock(mutex_);
    // Waits until a byte at offset exists, the file has its full size or a failure is recorded.
    // The deadline is worked out anew on each pass from the last progress, so the stall limit runs
    // from the latest piece, not from the start of the read.
    while (!failure_ && offset >= written_ && written_ < total_) {
      // A timeout alone is not enough: a piece may have landed while the lock was being regained,
      // so the clock and the offset are checked again before the file is failed.
      if (grown_.wait_until(lock, last_progress_ + stall_) == std::cv_status::timeout &&
          Clock::now() >= last_progress_ + stall_ && !failure_ && offset >= written_) {
        failure_ = "no piece came in time";
      }
    }
    if (failure_) throw StagedFileFailed(*failure_);
    // Zero is the end of the file, and it is reached only after the declared total has been
    // written.
    if (offset >= total_) return 0;
    available = written_ - offset;
  }
  // Bytes below written_ no longer change, so they are read without the lock. The clamp keeps out
  // bytes that are appended but not yet announced: with 100 written, offset 70 and a 64-byte
  // buffer, at most 30 are read.
  return file_.read_at(offset, out.first(static_cast<std::size_t>(std::min<std::uint64_t>(available, out.size()))));
}

bool GrowingFile::complete() const {
  std::lock_guard lock(mutex_);
  return !failure_ && written_ == total_;
}

bool GrowingFile::failed() const {
  std::lock_guard lock(mutex_);
  return failure_.has_value();
}

StagedFiles::StagedFiles(std::filesystem::path dir)
    : dir_(dir.empty() ? std::filesystem::temp_directory_path() : std::move(dir)) {}

StagedFile StagedFiles::create() const {
  // O_TMPFILE makes a file that never has a name; where the file system cannot, a named one is unlinked.
  int fd = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = (dir_ / "vesmaro-staged-XXXXXX").string();
    // mkostemp replaces the X characters in place, so it needs a writable copy that ends in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw system_error("cannot make a staged file in " + dir_.string());
    ::unlink(name.data());
  }
  return StagedFile(fd, 0);
}

StagedFiles::~StagedFiles() { drop_all(); }

// The caller must hold mutex_. Only entries with their token still set count towards kMaxWaiting,
// so files already taken are not evicted. Entries are appended at the back, which makes the first
// waiting one the oldest.
void StagedFiles::add(Entry entry) {
  std::size_t waiting = 0;
  for (const Entry& e : entries_) waiting += e.token.empty() ? 0 : 1;
  if (waiting >= kMaxWaiting) {
    const auto oldest = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.token.empty(); });
    // The writer may hold its own reference to the file; failing it makes the next write return
    // false.
    if (oldest->growing) oldest->growing->fail("too many staged files");
    entries_.erase(oldest);
  }
  entries_.push_back(std::move(entry));
}

std::string StagedFiles::keep(StagedFile file) {
  std::string token = random_token();
  std::lock_guard lock(mutex_);
  add(Entry{token, {}, std::move(file), nullptr});
  return token;
}

std::optional<StagedFile> StagedFiles::take(const std::string& token) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // Only a whole file can be moved out. A growing one is shared with its writer and is handed
    // out by take_to_send.
    if (!it->growing && same_token(it->token, token)) {
      StagedFile file = std::move(it->whole);
      entries_.erase(it);
      return file;
    }
  }
  return std::nullopt;
}

std::shared_ptr<GrowingFile> StagedFiles::grow(StagedFile file, std::uint64_t total) const {
  return std::make_shared<GrowingFile>(std::move(file), total, stall_);
}

StagedFiles::GrowingTokens StagedFiles::keep_growing(std::shared_ptr<GrowingFile> file) {
  GrowingTokens tokens{random_token(), random_token()};
  std::lock_guard lock(mutex_);
  add(Entry{tokens.token, tokens.append, {}, std::move(file)});
  return tokens;
}

std::shared_ptr<GrowingFile> StagedFiles::appending(const std::string& append) {
  std::lock_guard lock(mutex_);
  for (const Entry& e : entries_) {
    if (e.growing && same_token(e.append, append)) return e.growing;
  }
  return nullptr;
}

std::shared_ptr<GrowingFile> StagedFiles::take_to_send(const std::string& token) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!same_token(it->token, token)) continue;
    if (!it->growing) {
      // Read before the move, which resets the size to 0. With the total equal to the size, the
      // wrapped file is complete from the start and reads of it do not wait.
      const std::uint64_t size = it->whole.size();
      auto file = std::make_shared<GrowingFile>(std::move(it->whole), size, stall_);
      entries_.erase(it);
      return file;
    }
    auto file = it->growing;
    // The emptied token stops a second take, while the entry stays so that appending() still finds
    // it for the pieces to come. A complete or failed file needs no more pieces, so its entry goes
    // at once.
    it->token.clear();
    if (file->complete() || file->failed()) entries_.erase(it);
    return file;
  }
  return nullptr;
}

void StagedFiles::settle(const std::shared_ptr<GrowingFile>& file) {
  std::lock_guard lock(mutex_);
  // A complete file whose token is still set is waiting for its command and stays. A failed one
  // goes whether or not it was taken.
  std::erase_if(entries_, [&](const Entry& e) {
    return e.growing == file && (file->failed() || (file->complete() && e.token.empty()));
  });
}

bool StagedFiles::cancel(const std::string& append) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->growing && same_token(it->append, append)) {
      // Also wakes a send blocked in read_at, which then throws StagedFileFailed.
      it->growing->fail("the page cancelled the file");
      // A command that has not taken the file yet still finds it, and fails with it.
      if (it->token.empty()) entries_.erase(it);
      else it->append.clear();
      return true;
    }
  }
  return false;
}

void StagedFiles::drop_all() {
  std::lock_guard lock(mutex_);
  for (Entry& e : entries_) {
    // Senders and writers may hold their own references, so clearing the list does not stop them;
    // the failure does. Whole files just close their descriptors when the entries go.
    if (e.growing) e.growing->fail("the page that staged the file is gone");
  }
  entries_.clear();
}

}  // namespace vesmaro::transfer
