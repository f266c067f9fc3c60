/*
 * Finds, downloads, verifies and installs a newer release, then restarts into it. The Updater
 * constructor checks its UpdaterConfig; check then yields a Release, which the caller hands to
 * download and, with the package bytes, to install. The methods are const and keep nothing between
 * calls, so the caller carries both. install runs verify itself before it touches the executable,
 * and restart_process is a separate last step that can take the path install returns.
 */
#include "lib/updater/updater.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "lib/updater/error.h"
#include "lib/updater/http.h"
#include "lib/updater/package.h"

namespace vesmaro::updater {
namespace {

constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kMaxPackageBytes = std::size_t{1} << 30;

// Reads errno when called, so call it before any cleanup that could overwrite errno.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string user_agent(const UpdaterConfig& config) { return "Vesmaro/" + config.current_version; }

// Closes and removes nothing by itself: whoever receives it must close the descriptor and remove
// or rename the file.
struct TempFile {
  int fd;
  std::string name;
};

// A new file in the folder of `target`, named after it with a leading dot and `suffix`; `refused` starts
// the error's text when the folder takes no new file.
TempFile temp_file_beside(const std::filesystem::path& target, const char* suffix, const std::string& refused) {
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // For /opt/app/vesmaro and ".update" the pattern is /opt/app/.vesmaro.update-XXXXXX. Staying in
  // the target's folder keeps a later rename within one directory, where it can be atomic.
  std::string pattern = (dir / ("." + target.filename().string() + suffix + "-XXXXXX")).string();
  // mkstemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw UpdateError(errno_text(refused.c_str()));
  return {fd, name.data()};
}

}  // namespace

UpdaterConfig build_time_config(const app::Settings& settings, bool development_build) {
  UpdaterConfig config;
  std::string endpoint = settings.update_endpoint;
  if (endpoint.empty()) {
    // Trailing slashes go so that the joined path does not start with two; an origin ending in
    // "//" loses both.
    std::string origin = settings.web_origin;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    endpoint = origin + "/downloads/desktop/latest.json";
  }
  const char* override_endpoint = std::getenv("VESMARO_UPDATE_ENDPOINT");
  if (development_build && override_endpoint && *override_endpoint) endpoint = override_endpoint;
  config.endpoint = endpoint;
  config.public_key = settings.update_public_key;
  config.current_version = settings.identity.version;
  config.installed_by_package_manager = settings.identity.installed_by_package_manager();
  return config;
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {
  // The first failing check throws, so an Updater that exists has a parsed key_ for verify and a
  // parsed current_ for check.
  if (config_.endpoint.empty()) throw UpdateError("no update endpoint configured");
  if (!is_allowed_update_url(config_.endpoint))
    throw UpdateError("update endpoint '" + config_.endpoint + "' is not https (plain http only on loopback)");
  if (config_.public_key.empty()) throw UpdateError("no update public key configured");
  key_ = MinisignPublicKey::parse(config_.public_key);
  auto current = SemVer::parse(config_.current_version);
  if (!current) throw UpdateError("current version '" + config_.current_version + "' is not a semantic version");
  current_ = *current;
}

std::string release_trusted_comment(std::string_view version, std::string_view platform, std::string_view time) {
  return "vesmaro version:" + std::string(version) + " platform:" + std::string(platform) +
         " time:" + std::string(time);
}

void check_release_binding(std::string_view comment, std::string_view version, std::string_view platform) {
  std::vector<std::string_view> versions, platforms;
  // For "vesmaro version:1.2.0 platform:linux" this leaves versions = {1.2.0} and platforms =
  // {linux}; words with neither prefix are skipped.
  while (!comment.empty()) {
    const std::size_t space = comment.find(' ');
    const std::string_view word = comment.substr(0, space);
    if (word.rfind("version:", 0) == 0) versions.push_back(word.substr(8));
    if (word.rfind("platform:", 0) == 0) platforms.push_back(word.substr(9));
    comment.remove_prefix(space == std::string_view::npos ? comment.size() : space + 1);
  }
  auto named = [](const std::vector<std::string_view>& words) {
    return words.empty() ? std::string("nothing") : std::string(words.front());
  };
  // Exactly one version word must match, as text: a missing or repeated one is refused, even if
  // the first of the repeats fits.
  if (versions.size() != 1 || versions[0] != version) {
    throw UpdateError("the package was signed for version " + named(versions) + ", not for " + std::string(version));
  }
  if (platforms.size() != 1 || platforms[0] != platform) {
    throw UpdateError("the package was signed for platform " + named(platforms) + ", not for " + std::string(platform));
  }
}

std::optional<Release> Updater::check() const {
  HttpRequest request{config_.endpoint,  "application/json", user_agent(config_), config_.check_timeout,
                      kMaxManifestBytes, config_.proxy,      config_.ca_file};
  Release release = parse_manifest(http_get(request), config_.platform, config_.bundle_type);
  // An equal version is not newer, and neither is one that differs only in build metadata, which
  // takes no part in ordering.
  if (!(release.semver > current_)) return std::nullopt;
  return release;
}

std::string Updater::download(const Release& release, const ProgressHandler& on_progress) const {
  HttpRequest request{release.url,    "application/octet-stream", user_agent(config_),
                      std::nullopt,   kMaxPackageBytes,           config_.proxy,
                      config_.ca_file};
  std::uint64_t downloaded = 0;
  bool first = true;
  return http_get(request, [&](std::string_view chunk, std::optional<std::uint64_t> total) {
    // Counted before reporting, so chunks of 100 and 50 bytes are reported with totals of 100 and
    // 150.
    downloaded += chunk.size();
    if (on_progress) on_progress(DownloadProgress{chunk.size(), downloaded, total, first});
    first = false;
  });
}

void Updater::verify(const Release& release, const std::string& package) const {
  const MinisignSignature signature = MinisignSignature::parse(release.signature);
  verify_minisign(key_, signature, package);
  // The comment is consulted only once verify_minisign has returned without throwing; before that
  // its text proves nothing.
  check_release_binding(signature.trusted_comment, release.version, config_.platform);
}

std::filesystem::path Updater::target() const {
  return config_.executable.empty() ? running_executable() : config_.executable;
}

void Updater::ensure_installable() const {
  const std::filesystem::path executable = target();
  // A file made and removed there is the one sure answer (permissions, read-only mounts, ACLs).
  const std::filesystem::path dir = executable.parent_path().empty() ? "." : executable.parent_path();
  const TempFile probe = temp_file_beside(executable, ".probe", "cannot write to " + dir.string());
  ::close(probe.fd);
  ::unlink(probe.name.c_str());
}

std::filesystem::path Updater::install(const Release& release, const std::string& package) const {
  verify(release, package);
  // Resolved before the swap: afterwards /proc/self/exe would name the old, unlinked file with "
  // (deleted)" appended.
  const std::filesystem::path executable = target();
  replace_file_atomically(executable, executable_from_package(package, "vesmaro"));
  return executable;
}

std::filesystem::path running_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw UpdateError("running executable could not be found: " + ec.message());
  return path;
}

void replace_file_atomically(const std::filesystem::path& target, std::string_view contents) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) throw UpdateError(errno_text(("cannot read " + target.string()).c_str()));
  if (!S_ISREG(st.st_mode)) throw UpdateError(target.string() + " is not a regular file");

  const std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
  TempFile file = temp_file_beside(target, ".update", "cannot create a file beside " + target.string());
  int fd = file.fd;
  const std::string temp = std::move(file.name);
  // Shared way out for errors once the temporary file exists. Callers build the cause first,
  // before the cleanup here can change errno.
  auto fail = [&](const std::string& cause) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw UpdateError(cause);
  };
  const char* p = contents.data();
  std::size_t left = contents.size();
  // write may take fewer bytes than asked: with 10 left and 4 written, p moves on by 4 and left
  // becomes 6.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno_text("cannot write the new executable"));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // mkstemp creates the file without execute permission. The mask drops the file type from the old
  // mode: 0100755 becomes 0755.
  if (::fchmod(fd, st.st_mode & 07777) != 0) fail(errno_text("cannot set the new executable's mode"));
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail(errno_text("cannot flush the new executable"));
  int closed = ::close(fd);
  // Set even when close failed, so that fail does not close the same number a second time.
  fd = -1;
  if (closed != 0) fail(errno_text("cannot close the new executable"));
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno_text("cannot move the new executable into place"));
  // Make the rename itself durable; a failure here no longer undoes the replacement.
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::vector<std::string> current_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  // Null bytes end the arguments, and empty ones are kept: "a\0\0b\0" gives "a", "" and "b".
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

void restart_process(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  // Descriptors of this process image (window system, web view sockets) must not leak into the next.
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    int own = ::dirfd(fds);
    while (dirent* entry = ::readdir(fds)) {
      int fd = std::atoi(entry->d_name);
      // Marked rather than closed, so they stay usable if execv fails. The entries "." and ".."
      // become 0 through atoi and are skipped with the standard streams.
      if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    ::closedir(fds);
  }
  std::vector<char*> argv;
  // With no arguments given, the path itself serves as argv[0]. argv borrows these strings'
  // buffers, so owned must stay unchanged until execv.
  std::vector<std::string> owned = args.empty() ? std::vector<std::string>{executable.string()} : args;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(executable.c_str(), argv.data());
  throw UpdateError(errno_text(("cannot start " + executable.string()).c_str()));
}

}  // namespace vesmaro::updater
