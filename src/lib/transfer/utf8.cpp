/*
 * Converts between UTF-8 bytes and code points without throwing on malformed text. decode walks
 * the bytes once, and a bad sequence becomes kReplacement before the scan goes on at the byte that
 * broke it. encode hands its code points one by one to append, which picks the byte length by
 * magnitude. Encoding a decoded string gives back the same bytes only if the input was well
 * formed.
 */
#include "lib/transfer/utf8.h"

namespace vesmaro::transfer::utf8 {
std::u32string decode(std::string_view s) {
  std::u32string out;
  // Upper bound: each code point pushed uses up at least one input byte.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    // Second-byte ranges rule out overlong forms, surrogates and values above U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      cp = b0 & 0x07;
    }
    // Counts the bytes accepted so far, leaving out one that fails, so that byte is decoded
    // afresh: E2 82 41 gives U+FFFD, then 'A'. A byte that cannot lead a sequence keeps len 0 and
    // is skipped alone.
    int taken = 1;
    bool ok = len > 0;
    for (; ok && taken < len; ++taken) {
      if (i + taken >= s.size()) {
        ok = false;
        break;
      }
      auto b = static_cast<unsigned char>(s[i + taken]);
      unsigned char lo = 0x80, hi = 0xBF;
      if (taken == 1) {
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
      }
      if (b < lo || b > hi) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    out.push_back(ok ? cp : kReplacement);
    i += ok ? len : taken;
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) append(out, cp);
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
}  // namespace vesmaro::transfer::utf8
