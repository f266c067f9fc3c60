#pragma once
// Threads that run the bridge's blocking command bodies.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace vesmaro::bridge {

// Starts a thread whenever a job arrives and every thread is busy, up to `max_threads`; beyond that jobs
// wait their turn. With an `idle_limit`, a thread that found no work for that long ends, so a pool that
// grew for a burst of long calls shrinks again. The destructor lets queued jobs finish and joins.
class WorkerPool {
 public:
  WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_limit = std::chrono::milliseconds::zero());
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread.
  void run(std::function<void()> job);
  // Threads alive now (for tests and diagnostics).
  std::size_t threads() const;

 private:
  void work(std::list<std::thread>::iterator self);
  void join_exited();

  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::vector<std::thread> exited_;  // ended threads not joined yet
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace vesmaro::bridge
