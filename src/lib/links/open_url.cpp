/*
 * Checks a link and opens it by starting the platform's opener program as a child process.
 * open_external_url() parses the text, lets only web addresses through and passes the normalised
 * form to a UrlOpener; the system one goes on to launch_opener(). Errors from the check and the
 * launch reach the caller as bridge::Failure with a text for the user.
 */
#include "lib/links/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <exception>
#include <thread>

#include "lib/bridge/failure.h"
#include "lib/transfer/web_url.h"

extern char** environ;

namespace vesmaro::links {
namespace {
class SystemUrlOpener final : public UrlOpener {
 public:
  void open(const std::string& url) override { open_url_in_default_browser(url); }
};
}  // namespace

const char* default_opener_program() {
#ifdef __APPLE__
  return "open";
#else
  return "xdg-open";
#endif
}

void launch_opener(const std::string& program, const std::string& url) {
  // argv takes writable char pointers, so both strings are copied first.
  std::string arg0 = program;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp looks the program up in PATH and returns an error number, 0 on success.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    throw bridge::Failure("Varsayılan tarayıcı başlatılamadı.");
  }
  // Nobody waits for the browser; a detached reaper only keeps the finished child from lingering.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void open_url_in_default_browser(const std::string& url) { launch_opener(default_opener_program(), url); }

UrlOpener& system_url_opener() {
  static SystemUrlOpener opener;
  return opener;
}

void open_external_url(const std::string& raw_url, UrlOpener& opener) {
  auto url = transfer::parse_web_url(raw_url);
  if (!url) throw bridge::Failure("Geçersiz bağlantı.");
  if (!url->is_web()) throw bridge::Failure("Yalnızca http veya https bağlantıları açılabilir.");
  try {
    opener.open(url->href);
  } catch (const bridge::Failure&) {
    // A Failure keeps its own text; other exceptions get the general one below.
    throw;
  } catch (const std::exception&) {
    throw bridge::Failure("Bağlantı açılamadı.");
  }
}
}  // namespace vesmaro::links
