/*
 * Runs queued jobs on threads that are created on demand and may end after idling. run() queues a
 * job and either leaves it to the existing threads or starts another in work(), which takes jobs
 * in arrival order. mutex_ guards the queue, both thread lists and idle_, but is released while a
 * job runs. A thread cannot join itself, so one that idles out parks its handle in exited_ for
 * join_exited().
 */
#include "lib/bridge/worker_pool.h"

#include <algorithm>

namespace vesmaro::bridge {

WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_limit)
    : max_threads_(std::max<std::size_t>(1, max_threads)), idle_limit_(idle_limit) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  std::list<std::thread> running;
  {
    std::lock_guard lock(mutex_);
    // work() tests stopping_ before the idle exit, so no thread erases its node once the list is
    // swapped out.
    running.swap(threads_);
  }
  for (auto& t : running) t.join();
  join_exited();
}

std::size_t WorkerPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void WorkerPool::run(std::function<void()> job) {
  join_exited();
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // With one idle thread and two queued jobs, 1 >= 2 is false, so another thread starts.
  if (idle_ >= jobs_.size() || threads_.size() >= max_threads_) {
    wake_.notify_one();
    return;
  }
  // The new thread blocks on mutex_ until its handle is stored in this node.
  threads_.emplace_back();
  auto self = std::prev(threads_.end());
  *self = std::thread([this, self] { work(self); });
}

void WorkerPool::work(std::list<std::thread>::iterator self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    bool woke = true;
    auto ready = [this] { return stopping_ || !jobs_.empty(); };
    if (idle_limit_ == std::chrono::milliseconds::zero()) {
      wake_.wait(lock, ready);
    } else {
      woke = wake_.wait_for(lock, idle_limit_, ready);
    }
    --idle_;
    if (jobs_.empty()) {
      if (stopping_) return;  // the destructor joins this thread
      if (!woke) {
        // Idle too long: hand this thread's handle over to be joined and end.
        exited_.push_back(std::move(*self));
        threads_.erase(self);
        return;
      }
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

void WorkerPool::join_exited() {
  std::vector<std::thread> exited;
  {
    std::lock_guard lock(mutex_);
    exited.swap(exited_);
  }
  for (auto& t : exited) t.join();
}

}  // namespace vesmaro::bridge
