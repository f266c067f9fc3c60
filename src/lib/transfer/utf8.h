#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesmaro::transfer::utf8 {
inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes leniently: every malformed sequence yields one U+FFFD.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
void append(std::string& out, char32_t cp);
// Unicode White_Space property.
bool is_white_space(char32_t cp);
}  // namespace vesmaro::transfer::utf8
