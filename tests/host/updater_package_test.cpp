/*
 * Checks how the updater gets the program out of a downloaded package, which may be the bare
 * executable, a gzip of it, or a tar archive with or without compression. The packages are built
 * with the system's tar and gzip in a scratch directory. Accepted forms must give back the
 * executable byte for byte, and refused ones must fail with the expected cause.
 */
#include <gtest/gtest.h>

#include "lib/updater/error.h"
#include "lib/updater/package.h"
#include "updater_fixture.h"

using namespace vesmaro::updater;
using namespace updater_test;

namespace {

// The literal is split because "\x7fELF" would read the E as another hex digit. The fixed seed
// gives the same 100004 bytes on each run.
const std::string kElf = std::string(
                             "\x7f"
                             "ELF",
                             4) +
                         random_bytes(100000, 3);

// Packs files of `dir` with the system tar (and gzip) and returns the archive's bytes.
std::string pack(const ScratchDir& dir, const std::map<std::string, std::string>& files, bool gzip) {
  // -C comes before the file names, so the archive stores them relative to `in`.
  std::vector<std::string> args{"tar", gzip ? "-czf" : "-cf", (dir / "out.tar").string(), "-C", (dir / "in").string()};
  std::filesystem::create_directories(dir / "in");
  for (const auto& [name, body] : files) {
    std::filesystem::create_directories((dir / "in" / name).parent_path());
    write_file(dir / "in" / name, body);
    args.push_back(name);
  }
  if (run(args) != 0) throw std::runtime_error("tar failed");
  std::string out = read_file(dir / "out.tar");
  // Without this, a file `vesmaro` left by one call would block the directory `vesmaro` that a
  // later call needs.
  std::filesystem::remove_all(dir / "in");
  return out;
}

// gzip replaces `raw` with `raw.gz`; -f lets a later call overwrite the earlier result.
std::string gzip_of(const ScratchDir& dir, const std::string& data) {
  write_file(dir / "raw", data);
  if (run({"gzip", "-f", (dir / "raw").string()}) != 0) throw std::runtime_error("gzip failed");
  return read_file(dir / "raw.gz");
}

TEST(PackageTest, FindsTheExecutable) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string package;
  };
  // A lone file is taken whatever its name, as with bin/app; among several, the name decides.
  const Case cases[] = {
      {"bare executable", kElf},
      {"gzip", gzip_of(dir, kElf)},
      {"tar", pack(dir, {{"vesmaro", kElf}}, false)},
      {"tar.gz, one file", pack(dir, {{"bin/app", kElf}}, true)},
      {"tar.gz, named among others", pack(dir, {{"README", "read me"}, {"vesmaro/vesmaro", kElf}}, true)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(executable_from_package(c.package, "vesmaro"), kElf) << c.name;
  }
}

TEST(PackageTest, RefusesWhatHoldsNoExecutable) {
  ScratchDir dir;
  std::string gz = gzip_of(dir, kElf);
  std::string tar = pack(dir, {{"vesmaro", kElf}}, false);
  struct Case {
    const char* name;
    std::string package;
    const char* cause;
  };
  // The corrupt gzip keeps its compressed data and loses only the last 8 bytes, which hold the
  // checksum and length. The cut tar keeps 2048 bytes, four blocks of 512, far less than its
  // 100004-byte member.
  const Case cases[] = {
      {"script", "#!/bin/sh\necho hi\n", "not an executable"},
      {"empty", "", "not an executable"},
      {"archive of a script", pack(dir, {{"vesmaro", "#!/bin/sh\n"}}, true), "not an executable"},
      {"several files, none named", pack(dir, {{"a", kElf}, {"b", kElf}}, true), "none named 'vesmaro'"},
      {"truncated gzip", gz.substr(0, gz.size() / 2), "truncated"},
      {"corrupt gzip", gz.substr(0, gz.size() - 8) + std::string(8, 'x'), "not valid gzip"},
      {"truncated tar", tar.substr(0, 2048), "truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      executable_from_package(c.package, "vesmaro");
      ADD_FAILURE() << "accepted";
    } catch (const UpdateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
  }
}

}  // namespace
