#include <gtest/gtest.h>

#include "lib/transfer/file_name.h"

namespace {
struct NameCase {
  const char* input;
  const char* expected;
};

TEST(SanitizeFileName, CleansProposedNames) {
  const NameCase cases[] = {
      {"  report.pdf  ", "report.pdf"},
      {"a<b>c.txt", "a_b_c.txt"},
      {"..\\secret", "_secret"},
      {"--flag.txt", "flag.txt"},
      {"notes...", "notes"},
      {"con.txt", "_con.txt"},
      {"LPT9", "_LPT9"},
      {"con.tar.gz", "con.tar.gz"},
      {"...", "vesmaro-ek"},
      {"", "vesmaro-ek"},
      {"   ", "vesmaro-ek"},
      {"a\tb.txt", "ab.txt"},
      {"x:y|z?*\".md", "x_y_z___.md"},
      {"dir/sub/file.png", "dir_sub_file.png"},
      // Reserved names: every letter case, with extensions, and near misses that stay.
      {"Nul.log", "_Nul.log"},
      {"cOm1.tar", "_cOm1.tar"},
      {"aux", "_aux"},
      {"prn.", "_prn"},
      {"COM0.txt", "COM0.txt"},
      {"LPT10", "LPT10"},
      {"console.txt", "console.txt"},
      {"con .txt", "con .txt"},
      // Unicode white space trims like ASCII space; inner white space stays.
      {"\u00a0\u3000belge.pdf\u2003\u205f", "belge.pdf"},
      {"\u2028rapor  final.txt", "rapor  final.txt"},
      // Control characters: below 32 and 127 to 159 are dropped, 160 and up kept.
      {"a\x7f"
       "b\u0080c\u009f.txt",
       "abc.txt"},
      {"\x01\x1f-.x", "x"},
      {"\u00a9 2024.txt", "\u00a9 2024.txt"},
      {"çizim-ğüşıö.svg", "çizim-ğüşıö.svg"},
      // Cleaning happens before the trim, so a dropped control cannot shield a leading dot.
      {"\x02.hidden", "hidden"},
      {"- .env", "env"},
      // Format characters (Cf) are dropped: what is saved is what the name really is.
      {"invoice\u202Etxt.exe", "invoicetxt.exe"},
      {"\u2066photo\u2069.jpg\u200F", "photo.jpg"},
      {"Ayla\u200BKaya\u2060\uFEFF.txt", "AylaKaya.txt"},
      {"soft\u00ADhyphen\U000E0041.md", "softhyphen.md"},
      {"\u200E.hidden", "hidden"},
      // Neighbours of those ranges stay.
      {"\u200A\u2010\u2065x.txt", "\u2010\u2065x.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vesmaro::transfer::sanitize_file_name(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(SanitizeFileName, HasNoLengthLimit) {
  std::string name(5000, 'a');
  name += ".bin";
  EXPECT_EQ(vesmaro::transfer::sanitize_file_name(name), name);
}

TEST(TargetPathToString, ReplacesBytesThatAreNotUtf8) {
  const NameCase cases[] = {
      {"/home/ada/Belgeler/rapor.pdf", "/home/ada/Belgeler/rapor.pdf"},
      {"/tmp/\xc3\xa7\xc4\x9f.txt", "/tmp/çğ.txt"},
      {"/tmp/\xff\xfe.bin", "/tmp/\uFFFD\uFFFD.bin"},
      {"/tmp/a\xc3", "/tmp/a\uFFFD"},
      {"/tmp/\xed\xa0\x80x", "/tmp/\uFFFD\uFFFD\uFFFDx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vesmaro::transfer::target_path_to_string(std::filesystem::path(c.input)), c.expected) << c.input;
  }
}
}  // namespace
