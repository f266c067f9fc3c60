#pragma once

#include <stdexcept>
#include <string>

namespace vesmaro {
// A host command failure whose message is the exact text handed back to the page.
class CommandFailure : public std::runtime_error {
 public:
  explicit CommandFailure(const std::string& text) : std::runtime_error(text) {}
};
}  // namespace vesmaro
