#include "lib/transfer/staged_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vesmaro::transfer {

namespace {
std::runtime_error system_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}
}  // namespace

std::optional<std::string> staged_piece_after(std::string_view query) {
  constexpr std::string_view kAfter = "after=";
  if (query.empty()) return std::string();
  if (!query.starts_with(kAfter)) return std::nullopt;
  const std::string_view token = query.substr(kAfter.size());
  const bool hex = !token.empty() && token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (!hex) return std::nullopt;
  return std::string(token);
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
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
    if (n <= 0) throw system_error("cannot write the staged file");
    size_ += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

std::size_t StagedFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  while (true) {
    const ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw system_error("cannot read the staged file");
    return static_cast<std::size_t>(n);
  }
}

StagedFiles::StagedFiles(std::filesystem::path dir)
    : dir_(dir.empty() ? std::filesystem::temp_directory_path() : std::move(dir)) {}

StagedFile StagedFiles::create() const {
  // O_TMPFILE makes a file that never has a name; where the file system cannot, a named one is unlinked.
  int fd = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = (dir_ / "vesmaro-staged-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw system_error("cannot make a staged file in " + dir_.string());
    ::unlink(name.data());
  }
  return StagedFile(fd, 0);
}

std::string StagedFiles::keep(StagedFile file) {
  if (sodium_init() < 0) throw std::runtime_error("no random source for a staged file's token");
  unsigned char random[16];
  randombytes_buf(random, sizeof random);
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  std::lock_guard lock(mutex_);
  if (waiting_.size() >= kMaxWaiting) waiting_.pop_front();
  waiting_.emplace_back(hex, std::move(file));
  return hex;
}

std::optional<StagedFile> StagedFiles::take(const std::string& token) {
  std::lock_guard lock(mutex_);
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->first.size() == token.size() && sodium_memcmp(it->first.data(), token.data(), token.size()) == 0) {
      StagedFile file = std::move(it->second);
      waiting_.erase(it);
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace vesmaro::transfer
