/*
 * Turns an untrusted proposed name into one fit for a save dialog, and a path into UTF-8 text. The
 * name is decoded to code points, trimmed, filtered character by character, trimmed again, then
 * checked against the reserved device names before it is encoded back. Nothing is shared between
 * calls.
 */
#include "lib/transfer/file_name.h"

#include <array>
#include <cctype>

#include "lib/transfer/utf8.h"

namespace vesmaro::transfer {
namespace {
constexpr std::array<std::string_view, 22> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Folds only `a`, so `b` must already be upper case, as the entries of kReservedNames are.
bool equals_ascii_ignore_case(std::u32string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char32_t c = a[i];
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if (c != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

// Unicode general category Cf (format characters): bidi controls and marks, zero-width spaces and
// joiners, invisible operators, the byte order mark, tags. They do not show, and the bidi controls reorder
// what does: "invoice\u202Etxt.exe" would be offered as "invoiceexe.txt".
bool is_format_character(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto& range : kRanges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

bool is_reserved(std::u32string_view stem) {
  for (auto name : kReservedNames) {
    if (equals_ascii_ignore_case(stem, name)) return true;
  }
  return false;
}
}  // namespace

std::string sanitize_file_name(std::string_view proposed) {
  std::u32string text = utf8::decode(proposed);

  size_t begin = 0, end = text.size();
  while (begin < end && utf8::is_white_space(text[begin])) ++begin;
  while (end > begin && utf8::is_white_space(text[end - 1])) --end;

  std::u32string mapped;
  mapped.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    char32_t c = text[i];
    // Dropped, not replaced: "a\tb" becomes "ab". The test needs code points, since bytes 128 to
    // 159 also occur inside ordinary UTF-8 sequences.
    if (c < 32 || (c >= 127 && c <= 159) || is_format_character(c)) continue;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*': mapped.push_back('_'); break;
      default: mapped.push_back(c);
    }
  }

  // Trims again because dropped characters can expose new white space at the ends. Leading dots
  // would hide the file and a leading dash can read as an option; "..-a?.txt." ends as "a_.txt".
  begin = 0;
  end = mapped.size();
  while (begin < end && (utf8::is_white_space(mapped[begin]) || mapped[begin] == '.' || mapped[begin] == '-')) ++begin;
  while (end > begin && (utf8::is_white_space(mapped[end - 1]) || mapped[end - 1] == '.')) --end;
  // A view into `mapped`, which must stay unchanged until the result is encoded.
  std::u32string_view cleaned(mapped.data() + begin, end - begin);
  if (cleaned.empty()) return std::string(kDefaultFileName);

  // The stem ends at the last dot, so "con.txt" gives "con" and is returned as "_con.txt".
  auto dot = cleaned.rfind(U'.');
  std::u32string_view stem = dot == std::u32string_view::npos ? cleaned : cleaned.substr(0, dot);
  std::string result = is_reserved(stem) ? "_" : "";
  result += utf8::encode(cleaned);
  return result;
}

// Once a byte has been replaced, the text no longer names the same file.
std::string target_path_to_string(const std::filesystem::path& path) {
  return utf8::encode(utf8::decode(path.native()));
}
}  // namespace vesmaro::transfer
