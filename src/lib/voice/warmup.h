#pragma once
// The media framework's first use (plugin registry, webrtcbin, libnice, Opus, PulseAudio) costs about half a
// second. Warmup does that work once, on a thread of its own, when the page says a call may come (a voice
// channel pointed at); a join waits for it without blocking the thread it was asked on, and a join that comes
// first starts it itself.
//
// start() and when_ready() belong to one thread (the owner: the host's main thread); `post` runs a task on
// that thread, and is how the worker hands the result back.

#include <functional>
#include <thread>
#include <vector>

namespace vesmaro::voice {

class Warmup {
 public:
  using Post = std::function<void(std::function<void()>)>;

  Warmup(std::function<void()> work, Post post);
  ~Warmup();
  Warmup(const Warmup&) = delete;
  Warmup& operator=(const Warmup&) = delete;

  // Starts the work unless it ran or runs already. True when this call started it.
  bool start();
  // Runs `then` on the owner's thread once the work is done: at once when it is, else after it (started now
  // when nobody asked yet). Waiters run in the order they came.
  void when_ready(std::function<void()> then);
  bool ready() const { return state_ == State::Ready; }
  bool running() const { return state_ == State::Running; }

 private:
  enum class State { Idle, Running, Ready };
  void finished();

  std::function<void()> work_;
  Post post_;
  State state_ = State::Idle;
  std::vector<std::function<void()>> waiters_;
  std::thread worker_;
};

}  // namespace vesmaro::voice
