// Starts a command, watches its window on the screen, then measures its memory.
// Usage: first_paint <timeout ms> <settle ms> <command> [args...]
// Prints: window_ms=<ms from start to the first change on the screen (the window shows)> paint_ms=<ms from start to the first frame with content> form_ms=<ms to the settled screen>
//         match=<share of the settled screen's samples the frame at form_ms matched> frames=<distinct frames seen>
//         rss_kb= pss_kb= uss_kb= dirty_kb= (sums over the command's processes) procs=<n>
// "Content" = at least three distinct colours inside the 1280x800 area at the screen origin, where the window of
// either program appears under a bare X server (no window manager). The screen is then watched for `settle` ms
// more; its last frame is what the program settled on (for the app and a bare window loading its page: the
// login form), and form_ms is when a frame first showed it: at least 99.8 % of a 4-pixel grid as in that last
// frame (a blinking caret stays below the rest).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

struct Frame {
  double ms;
  std::vector<uint32_t> pixels;
};

constexpr int kGrid = 4;
constexpr size_t kMaxFrames = 400;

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
  auto elapsed = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
  double paintMs = -1, windowMs = -1;
  std::vector<uint32_t> empty;
  std::vector<Frame> frames;
  while (true) {
    double ms = elapsed();
    if (ms > timeoutMs || (paintMs >= 0 && ms > paintMs + settleMs)) break;
    XImage* img = XGetImage(dpy, root, 0, 0, w, h, AllPlanes, ZPixmap);
    Frame frame{ms, {}};
    frame.pixels.reserve((w / kGrid + 1) * (h / kGrid + 1));
    for (int y = 0; y < h; y += kGrid)
      for (int x = 0; x < w; x += kGrid) frame.pixels.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)));
    XDestroyImage(img);
    if (empty.empty()) empty = frame.pixels;
    else if (windowMs < 0 && frame.pixels != empty) windowMs = ms;
    if (paintMs < 0) {
      std::set<uint32_t> colours;
      for (uint32_t p : frame.pixels) {
        colours.insert(p);
        if (colours.size() >= 3) break;
      }
      if (colours.size() >= 3) paintMs = ms;
    }
    if (paintMs >= 0 && (frames.empty() || frames.back().pixels != frame.pixels) && frames.size() < kMaxFrames)
      frames.push_back(std::move(frame));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The first frame that shows what the screen settled on.
  double formMs = -1, match = 0;
  if (!frames.empty()) {
    const auto& last = frames.back().pixels;
    for (const auto& f : frames) {
      size_t same = 0;
      for (size_t i = 0; i < last.size(); ++i) same += f.pixels[i] == last[i];
      double share = static_cast<double>(same) / static_cast<double>(last.size());
      if (share >= 0.998) {
        formMs = f.ms;
        match = share;
        break;
      }
    }
  }
  // FIRST_PAINT_DUMP=<folder>: each distinct frame as a PPM of the sampling grid, named by its time.
  if (const char* dump = getenv("FIRST_PAINT_DUMP")) {
    int gw = (w + kGrid - 1) / kGrid, gh = (h + kGrid - 1) / kGrid;
    for (const auto& f : frames) {
      std::string name = std::string(dump) + "/" + std::to_string(static_cast<int>(f.ms)) + ".ppm";
      if (FILE* out = fopen(name.c_str(), "wb")) {
        fprintf(out, "P6 %d %d 255\n", gw, gh);
        for (uint32_t p : f.pixels) {
          unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
          fwrite(rgb, 1, 3, out);
        }
        fclose(out);
      }
    }
  }
  long rss = 0, pss = 0, uss = 0, dirty = 0;
  auto procs = descendants(child);
  for (int pid : procs) {
    rss += field(pid, "Rss:");
    pss += field(pid, "Pss:");
    long d = field(pid, "Private_Dirty:");
    dirty += d;
    uss += field(pid, "Private_Clean:") + d;
  }
  printf("window_ms=%.0f paint_ms=%.0f form_ms=%.0f match=%.4f frames=%zu rss_kb=%ld pss_kb=%ld uss_kb=%ld dirty_kb=%ld procs=%zu\n",
         windowMs, paintMs, formMs, match, frames.size(), rss, pss, uss, dirty, procs.size());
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
