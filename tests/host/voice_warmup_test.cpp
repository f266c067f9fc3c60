// The warm-up runs its work once on a thread of its own; those who wait are answered on the owner's thread,
// after the work, in order, however start() and when_ready() interleave with it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/voice/warmup.h"

namespace vesmaro::voice {
namespace {

// The owner's thread: what the worker posts waits here until the test runs it.
struct Owner {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> tasks;

  Warmup::Post post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
      posted.notify_all();
    };
  }
  // Runs the next posted task, waiting for it.
  void run_next() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(5), [this] { return !tasks.empty(); }));
    auto task = std::move(tasks.front());
    tasks.pop_front();
    lock.unlock();
    task();
  }
};

// Work that blocks until released, so a test decides when it ends.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  std::atomic<int> runs{0};
  std::atomic<std::thread::id> ran_on{};

  std::function<void()> work() {
    return [this] {
      ++runs;
      ran_on = std::this_thread::get_id();
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return open; });
    };
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(VoiceWarmup, RunsOnceOffTheOwnersThreadAndAnswersWaitersAfterIt) {
  struct Case {
    const char* what;
    bool prepare_first;  // the page's "prepare" came before the join
    int joins;           // joins that wait while the work runs
  };
  for (const Case& c : std::vector<Case>{
           {"a join with no prepare starts the work itself", false, 1},
           {"a join during the warm-up waits for it", true, 1},
           {"two joins and a repeated prepare: still one run, answered in order", true, 2},
       }) {
    SCOPED_TRACE(c.what);
    Owner owner;
    Gate gate;
    std::vector<std::string> answered;
    {
      Warmup warmup(gate.work(), owner.post());
      if (c.prepare_first) {
        EXPECT_TRUE(warmup.start());
        EXPECT_FALSE(warmup.start());
      }
      for (int i = 0; i < c.joins; ++i)
        warmup.when_ready([&, i] {
          EXPECT_TRUE(warmup.ready());
          answered.push_back("join " + std::to_string(i));
        });
      warmup.start();
      EXPECT_TRUE(warmup.running());
      EXPECT_TRUE(answered.empty()) << "nobody is answered before the work ended";
      gate.release();
      owner.run_next();
      EXPECT_TRUE(warmup.ready());
      EXPECT_EQ(gate.runs, 1);
      EXPECT_NE(gate.ran_on.load(), std::this_thread::get_id());
      std::vector<std::string> expected;
      for (int i = 0; i < c.joins; ++i) expected.push_back("join " + std::to_string(i));
      EXPECT_EQ(answered, expected);
      // Once ready, a join goes on at once and nothing runs again.
      bool at_once = false;
      warmup.when_ready([&] { at_once = true; });
      EXPECT_TRUE(at_once);
      EXPECT_FALSE(warmup.start());
    }
    EXPECT_EQ(gate.runs, 1);
  }
}

TEST(VoiceWarmup, FailingWorkStillAnswersTheJoin) {
  Owner owner;
  Warmup warmup([] { throw std::runtime_error("no plugins"); }, owner.post());
  bool answered = false;
  warmup.when_ready([&] { answered = true; });
  owner.run_next();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(warmup.ready());
}

}  // namespace
}  // namespace vesmaro::voice
