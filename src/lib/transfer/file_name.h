#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vesmaro::transfer {
inline constexpr std::string_view kDefaultFileName = "vesmaro-ek";

// Turns a name proposed by the service into one that is safe to offer in a save dialog.
std::string sanitize_file_name(std::string_view proposed);

// The path as UTF-8 text; bytes that are not valid UTF-8 become U+FFFD.
std::string target_path_to_string(const std::filesystem::path& path);
}  // namespace vesmaro::transfer
