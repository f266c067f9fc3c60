/*
 * Checks the two steps of opening a link: open_external_url() vets and normalises the text before
 * handing it to an opener, and launch_opener() starts the program that shows it. The first is
 * tested with a recording opener, the second with a real shell script that writes down its
 * arguments. Failures are compared by their full user-visible text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/bridge/failure.h"
#include "lib/links/open_url.h"

namespace {
using vesmaro::bridge::Failure;

// With `fail` set it throws a plain runtime_error, not a Failure, so the test can tell whether
// open_external_url() turns it into its own text.
class RecordingOpener : public vesmaro::links::UrlOpener {
 public:
  std::vector<std::string> opened;
  bool fail = false;
  void open(const std::string& url) override {
    if (fail) throw std::runtime_error("worker gone");
    opened.push_back(url);
  }
};

TEST(OpenExternalUrl, OpensOnlyWebUrlsInTheirNormalisedForm) {
  struct Case {
    const char* input;
    const char* opened;  // nullptr: refused
    const char* text;
  };
  // An empty text means success. The opener gets the normalised form: the host in lower case, "a
  // b" as "a%20b", outer spaces trimmed and "/" added to a bare host. Another scheme and text that
  // is no URL have separate messages.
  const Case cases[] = {
      {"https://Example.com/a b?x=1", "https://example.com/a%20b?x=1", ""},
      {" http://example.com ", "http://example.com/", ""},
      {"javascript:alert(document.cookie)", nullptr, "Yalnızca http veya https bağlantıları açılabilir."},
      {"file:///etc/passwd", nullptr, "Yalnızca http veya https bağlantıları açılabilir."},
      {"bağlantı değil", nullptr, "Geçersiz bağlantı."},
      {"", nullptr, "Geçersiz bağlantı."},
  };
  for (const auto& c : cases) {
    RecordingOpener opener;
    std::string text;
    try {
      vesmaro::links::open_external_url(c.input, opener);
    } catch (const vesmaro::bridge::Failure& failure) {
      text = failure.what();
    }
    EXPECT_EQ(text, c.text) << c.input;
    if (c.opened) {
      EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened});
    } else {
      EXPECT_TRUE(opener.opened.empty()) << c.input;
    }
  }
}

TEST(OpenExternalUrl, OpenerTaskFailureHasItsOwnText) {
  RecordingOpener opener;
  opener.fail = true;
  try {
    vesmaro::links::open_external_url("https://example.com", opener);
    FAIL() << "expected a failure";
  } catch (const vesmaro::bridge::Failure& failure) {
    EXPECT_STREQ(failure.what(), "Bağlantı açılamadı.");
  }
}

TEST(LaunchOpener, PassesTheUrlAsTheOnlyArgumentWithoutAShell) {
  // mkdtemp() writes the chosen name over the X characters, so this has to be a writable array and
  // not a string literal.
  char tmpl[] = "/tmp/vesmaro-opener-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  auto program = dir / "fake-opener";
  auto log = dir / "args";
  auto marker = dir / "pwned";
  {
    // The inner block closes the script before it is started; Linux refuses to execute a file that
    // is still open for writing.
    std::ofstream script(program);
    // Slow enough that a caller waiting for it would be noticed.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log.string() << ".tmp'\nsleep 2\nmv '" << log.string()
           << ".tmp' '" << log.string() << "'\n";
  }
  chmod(program.c_str(), 0700);
  // A shell would expand $(...) and split at ";" and "&", and so create the marker file. Passed as
  // a plain argument, the text arrives whole and the marker never appears.
  std::string url = "https://example.com/?q=$(touch " + marker.string() + ");touch%20x&a='b'";
  auto started = std::chrono::steady_clock::now();
  vesmaro::links::launch_opener(program.string(), url);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "the opener must not be waited for";
  // Waits up to 100 × 50 ms = 5 seconds, well over the script's sleep of 2. The script renames its
  // finished file into place, so once the log exists it is complete.
  for (int i = 0; i < 100 && !std::filesystem::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(log);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  // The first line is the script's argument count and the second its first argument.
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::filesystem::remove_all(dir);
}

TEST(LaunchOpener, MissingProgramFailsWithItsText) {
  try {
    // Although the opener is not waited for, a program that cannot be started still has to be
    // reported to the caller.
    vesmaro::links::launch_opener("/nonexistent/vesmaro-opener", "https://example.com/");
    FAIL() << "expected a failure";
  } catch (const vesmaro::bridge::Failure& failure) {
    EXPECT_STREQ(failure.what(), "Varsayılan tarayıcı başlatılamadı.");
  }
  EXPECT_STREQ(vesmaro::links::default_opener_program(), "xdg-open");
}
}  // namespace
