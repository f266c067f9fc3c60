/*
 * Declares the application's identity strings and the accessor for their shared instance.
 */
#pragma once

#include <string>

namespace vesmaro {
struct AppIdentity {
  std::string name;
  std::string identifier;
  std::string version;
};
const AppIdentity& app_identity();
}  // namespace vesmaro
