#pragma once

#include <stdexcept>
#include <string>

namespace vesmaro::updater {

// The cause of an update failure, in plain English for the diagnostic log. Callers map it to the
// fixed texts shown to the page.
class UpdateError : public std::runtime_error {
 public:
  enum class Kind { Failed, TimedOut };
  explicit UpdateError(const std::string& cause, Kind kind = Kind::Failed) : std::runtime_error(cause), kind_(kind) {}
  Kind kind() const { return kind_; }
  bool timed_out() const { return kind_ == Kind::TimedOut; }

 private:
  Kind kind_;
};

}  // namespace vesmaro::updater
