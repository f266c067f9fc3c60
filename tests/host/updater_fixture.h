// Shared helpers of the updater tests: keys and signatures made by the minisign tool, a scratch
// directory and a loopback HTTP server.
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "lib/updater/manifest.h"
#include "lib/updater/updater.h"

namespace updater_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

inline std::string base64(const std::string& data) {
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// Runs a program without a shell and returns its exit status.
inline int run(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "vesmaro-updater-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A minisign key pair made for the test run.
class KeyPair {
 public:
  KeyPair(const fs::path& dir, const std::string& name) : pub_(dir / (name + ".pub")), sec_(dir / (name + ".key")) {
    if (run({"minisign", "-G", "-W", "-f", "-p", pub_.string(), "-s", sec_.string()}) != 0)
      throw std::runtime_error("minisign -G failed");
  }
  // The key file encoded in base64, as the build setting holds it.
  std::string public_key_setting() const { return base64(read_file(pub_)); }
  std::string public_key_file() const { return read_file(pub_); }

  // The signature file's text for `data`.
  std::string sign(const std::string& data, bool legacy = false, const std::string& trusted = "vesmaro test") const {
    static int counter = 0;
    fs::path file = pub_.parent_path() / ("signed-" + std::to_string(counter++));
    write_file(file, data);
    std::vector<std::string> args{"minisign", "-S", "-s", sec_.string(), "-m", file.string(), "-t", trusted};
    if (legacy) args.push_back("-l");
    if (run(args) != 0) throw std::runtime_error("minisign -S failed");
    return read_file(file.string() + ".minisig");
  }
  // A release package's signature as the release tool makes it: the trusted comment names its version and
  // platform.
  std::string sign_release(const std::string& data, const std::string& version,
                           const std::string& platform = vesmaro::updater::current_platform_key(),
                           bool legacy = false) const {
    return sign(data, legacy, vesmaro::updater::release_trusted_comment(version, platform, "2026-12-01T10:20:30Z"));
  }

 private:
  fs::path pub_, sec_;
};

// An HTTP server on 127.0.0.1 with a free port, running until destroyed.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes) {
    routes(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace updater_test
