#pragma once
// The one failure that reaches the page. A command body (or anything it calls) throws it; the page's
// promise rejects with `value`. The host's own commands reject with a fixed Turkish text.

#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace vesmaro::bridge {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const char* text) : Failure(std::string(text)) {}
  explicit Failure(const std::string& text) : std::runtime_error(text), value(text) {}
  // A rejection value other than a text (facility operations may answer objects).
  explicit Failure(nlohmann::json rejection)
      : std::runtime_error(rejection.is_string() ? rejection.get<std::string>() : rejection.dump()),
        value(std::move(rejection)) {}

  nlohmann::json value;
};

}  // namespace vesmaro::bridge
