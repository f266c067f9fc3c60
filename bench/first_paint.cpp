// Starts a command, waits for its window to show page content, then measures its memory.
// Usage: first_paint <timeout ms> <settle ms> <command> [args...]
// Prints: paint_ms=<ms from start to the first frame with content> rss_kb=<sum> pss_kb=<sum> procs=<n>
// "Content" = at least three distinct colours inside the 1280x800 area at the screen origin, where the
// window of either program appears under a bare X server (no window manager).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

static std::vector<int> descendants(int root) {
  std::vector<std::pair<int, int>> all;  // pid, ppid
  DIR* d = opendir("/proc");
  while (dirent* e = readdir(d)) {
    int pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    auto close = s.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(s.substr(close + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    all.push_back({pid, ppid});
  }
  closedir(d);
  std::vector<int> out{root};
  for (size_t i = 0; i < out.size(); ++i)
    for (auto [pid, ppid] : all)
      if (ppid == out[i]) out.push_back(pid);
  return out;
}

static long field(int pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return atol(line.c_str() + strlen(name));
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: first_paint <timeout ms> <settle ms> <command> [args...]\n");
    return 2;
  }
  int timeoutMs = atoi(argv[1]), settleMs = atoi(argv[2]);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    fprintf(stderr, "first_paint: no X display\n");
    return 1;
  }
  Window root = DefaultRootWindow(dpy);
  int w = std::min(1280, DisplayWidth(dpy, 0)), h = std::min(800, DisplayHeight(dpy, 0));

  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  double paintMs = -1;
  while (true) {
    auto now = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - start).count();
    if (ms > timeoutMs) break;
    XImage* img = XGetImage(dpy, root, 0, 0, w, h, AllPlanes, ZPixmap);
    std::set<unsigned long> colours;
    for (int y = 0; y < h && colours.size() < 3; y += 2)
      for (int x = 0; x < w && colours.size() < 3; x += 2) colours.insert(XGetPixel(img, x, y));
    XDestroyImage(img);
    if (colours.size() >= 3) {
      paintMs = ms;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  long rss = 0, pss = 0;
  auto procs = descendants(child);
  for (int pid : procs) {
    rss += field(pid, "Rss:");
    pss += field(pid, "Pss:");
  }
  printf("paint_ms=%.0f rss_kb=%ld pss_kb=%ld procs=%zu\n", paintMs, rss, pss, procs.size());
  fflush(stdout);
  kill(-child, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(dpy);
  return paintMs < 0 ? 1 : 0;
}
