/*
 * Checks the parsing of minisign public keys and signatures and the verification of data against
 * them, using keys and signatures made by the minisign tool itself. Two key pairs are made once
 * for the suite: one is the key that verification expects, the other signs what must be refused.
 * Bad input is mostly made by signing properly and then replacing one line of the signature text,
 * so that a single check is put to the test. Where the reason for a refusal matters, the error's
 * text is compared as well.
 */
#include <gtest/gtest.h>

#include "lib/updater/error.h"
#include "lib/updater/minisign.h"
#include "updater_fixture.h"

using namespace vesmaro::updater;
using namespace updater_test;

namespace {

class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The key pairs write their files into this directory, so it is created first and, in
    // TearDownTestSuite, deleted last.
    dir = new ScratchDir();
    trusted = new KeyPair(dir->path(), "trusted");
    other = new KeyPair(dir->path(), "other");
  }
  static void TearDownTestSuite() {
    delete other;
    delete trusted;
    delete dir;
  }
  static ScratchDir* dir;
  static KeyPair* trusted;
  static KeyPair* other;
};
ScratchDir* MinisignTest::dir = nullptr;
KeyPair* MinisignTest::trusted = nullptr;
KeyPair* MinisignTest::other = nullptr;

// Replaces line `index` of a signature file's text.
std::string with_line(const std::string& sig, int index, const std::string& line) {
  // Lines count from 0, and `at` throws if the text has no such line. The result ends in a newline
  // even if the input did not.
  std::vector<std::string> lines;
  std::string cur;
  for (char c : sig) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  lines.at(index) = line;
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

// Skips `index` newlines, then cuts up to the next one: for "a\nb\n" and index 1, `start` becomes
// 2 and the result is "b". The text must have that many lines.
std::string line_of(const std::string& sig, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) start = sig.find('\n', start) + 1;
  return sig.substr(start, sig.find('\n', start) - start);
}

TEST_F(MinisignTest, PublicKeySettingIs152Base64Characters) {
  std::string setting = trusted->public_key_setting();
  // Base64 writes four characters for every three bytes, rounded up, so 152 characters stand for a
  // key file of 112 to 114 bytes.
  EXPECT_EQ(setting.size(), 152u);
  auto from_setting = MinisignPublicKey::parse(setting);
  auto from_file = MinisignPublicKey::parse(trusted->public_key_file());
  EXPECT_EQ(from_setting.key_id, from_file.key_id);
  EXPECT_EQ(from_setting.key, from_file.key);
  // The key id shown in the file's comment is the one parsed (minisign prints it without leading zeros).
  std::string shown = key_id_hex(from_file.key_id);
  shown.erase(0, shown.find_first_not_of('0'));
  EXPECT_NE(trusted->public_key_file().find("public key " + shown), std::string::npos) << trusted->public_key_file();
}

TEST_F(MinisignTest, RejectsMalformedPublicKeys) {
  for (const char* text : {"", "not base64 !", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", "RWQ="}) {
    EXPECT_THROW(MinisignPublicKey::parse(text), UpdateError) << text;
  }
}

TEST_F(MinisignTest, VerifiesBothSignatureForms) {
  const std::string data = random_bytes(70000, 1);
  auto key = MinisignPublicKey::parse(trusted->public_key_setting());
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    std::string sig_text = trusted->sign(data, legacy);
    // A signature is accepted as the plain text of its file or as that text in base64; both must
    // parse to the same fields.
    for (const std::string& form : {sig_text, base64(sig_text)}) {
      auto sig = MinisignSignature::parse(form);
      EXPECT_EQ(sig.prehashed, !legacy);
      EXPECT_EQ(sig.trusted_comment, "vesmaro test");
      EXPECT_NO_THROW(verify_minisign(key, sig, data));
    }
  }
}

TEST_F(MinisignTest, RefusesWhatDoesNotVerify) {
  const std::string data = random_bytes(5000, 2);
  auto key = MinisignPublicKey::parse(trusted->public_key_setting());
  std::string good = trusted->sign(data);
  std::string good_legacy = trusted->sign(data, true);
  std::string other_trusted = trusted->sign(data, false, "another comment");
  std::string tampered_data = data;
  // Flips one bit and keeps the length, so only the content can give the change away.
  tampered_data[100] ^= 1;

  struct Case {
    const char* name;
    std::string signature;
    std::string data;
    const char* cause;
  };
  const Case cases[] = {
      {"changed package (prehashed)", good, tampered_data, "does not match the package"},
      {"changed package (legacy)", good_legacy, tampered_data, "does not match the package"},
      {"truncated package", good, data.substr(0, data.size() - 1), "does not match the package"},
      {"signed by another key", other->sign(data), data, "does not match the public key"},
      {"tampered trusted comment", with_line(good, 2, "trusted comment: vesmaro test, edited"), data,
       "trusted comment signature"},
      {"global signature of another file", with_line(good, 3, line_of(trusted->sign("other data"), 3)), data,
       "trusted comment signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      verify_minisign(key, MinisignSignature::parse(c.signature), c.data);
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "verified";
    } catch (const UpdateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
  }
}

TEST_F(MinisignTest, RejectsMalformedSignatures) {
  std::string good = trusted->sign("x");
  // 2 + 72 bytes is the full length of a minisign signature (algorithm 2, key id 8, signature 64),
  // so the algorithm mark is what is left to refuse.
  std::string unknown_alg = with_line(good, 1, base64("Ex" + std::string(72, 'a')));
  for (const std::string& text :
       {std::string(""), std::string("untrusted comment: x\n"), with_line(good, 2, "comment: missing trusted"),
        with_line(good, 1, "AAAA"), with_line(good, 3, "###"), unknown_alg}) {
    EXPECT_THROW(MinisignSignature::parse(text), UpdateError) << text;
  }
}

}  // namespace
