#pragma once

#include <string>
#include <string_view>

namespace vesmaro::updater {

// The executable inside a verified update package. A package is the executable itself, the
// executable compressed with gzip, or a gzip-compressed tar archive holding it (the only regular
// file, or the one named like the product). Throws UpdateError for anything else.
std::string executable_from_package(std::string_view package, std::string_view executable_name);

}  // namespace vesmaro::updater
