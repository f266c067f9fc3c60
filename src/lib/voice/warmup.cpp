/*
 * Runs the work on its own thread, then the queued callbacks on the owner's; state_ and waiters_
 * need no lock because the worker touches neither and only posts finished.
 */
#include "lib/voice/warmup.h"

#include <utility>

namespace vesmaro::voice {

Warmup::Warmup(std::function<void()> work, Post post) : work_(std::move(work)), post_(std::move(post)) {}

Warmup::~Warmup() {
  if (worker_.joinable()) worker_.join();
}

bool Warmup::start() {
  if (state_ != State::Idle) return false;
  state_ = State::Running;
  worker_ = std::thread([this] {
    // A failing preparation only means the first join does the work itself.
    try {
      work_();
    } catch (...) {
    }
    post_([this] { finished(); });
  });
  return true;
}

void Warmup::when_ready(std::function<void()> then) {
  if (state_ == State::Ready) return then();
  waiters_.push_back(std::move(then));
  start();
}

void Warmup::finished() {
  if (worker_.joinable()) worker_.join();
  state_ = State::Ready;
  // The list is emptied after the state becomes Ready, so a waiter that calls when_ready again
  // runs its callback directly and leaves this loop's list alone.
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto& waiter : waiters) waiter();
}

}  // namespace vesmaro::voice
