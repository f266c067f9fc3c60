/*
 * Reads minisign public keys and signatures and verifies a package against them with libsodium.
 * Both parsers accept the text of a minisign file or that text wrapped once more in base64, tell
 * the two apart by the leading comment, and fill binary fields without verifying anything.
 * verify_minisign then checks the key id, the signature of the package and the global signature,
 * in that order. Every mismatch throws UpdateError, so only a normal return means that all three
 * held.
 */
#include "lib/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "lib/updater/error.h"

namespace vesmaro::updater {
namespace {

void ensure_sodium() {
  // The static runs sodium_init once, even with concurrent callers. It returns 1 when the library
  // was already initialised, so only a negative result is a failure, and that result is remembered
  // for later calls.
  static const int ready = sodium_init();
  if (ready < 0) throw UpdateError("libsodium could not be initialised");
}

std::vector<std::uint8_t> base64_decode(std::string_view text, const char* what) {
  // Four characters give at most three bytes, and the extra 3 covers a remainder: 56 characters
  // reserve 45 bytes, of which a key line fills 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  size_t len = 0;
  const char* end = nullptr;
  // Whitespace is skipped. Because `end` is passed, libsodium may stop early and still report
  // success, so the comparison is what rejects trailing text that is not base64.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    throw UpdateError(std::string(what) + " is not valid base64");
  out.resize(len);
  return out;
}

// The lines are views into `text`, which must outlive them. Trailing empty lines are dropped but
// inner ones kept: "a\r\nb\n\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// substr stops at the end of a shorter text, which then simply compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kUntrusted = "untrusted comment:";
// The final space belongs to the prefix: what follows it is taken as the comment, and the global
// signature covers exactly those bytes.
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::string key_id_hex(const KeyId& id) {
  // minisign prints the key id as a little-endian 64-bit number.
  std::string out;
  char buf[3];
  // Walking backwards puts the most significant byte first: an id stored as 01 02 03 04 05 06 07
  // 08 prints as 0807060504030201.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(buf, sizeof buf, "%02X", *it);
    out += buf;
  }
  return out;
}

MinisignPublicKey MinisignPublicKey::parse(std::string_view text) {
  ensure_sodium();
  text = trim(text);
  if (text.empty()) throw UpdateError("public key is empty");
  std::string decoded;
  if (!starts_with(text, kUntrusted)) {
    auto bytes = base64_decode(text, "public key");
    // Besides the two file forms a key line may stand alone. It decodes straight to 42 bytes,
    // whereas a wrapped file decodes to text, which is then split into lines.
    if (bytes.size() == 42) {  // the bare key line
      decoded.assign(text);
    } else {
      decoded.assign(bytes.begin(), bytes.end());
      // `text` now points into `decoded`, which therefore has to live until the method ends.
      text = decoded;
    }
  }
  auto lines = lines_of(text);
  std::string_view key_line;
  if (lines.size() == 1) {
    key_line = lines[0];
  } else if (lines.size() == 2 && starts_with(lines[0], kUntrusted)) {
    key_line = lines[1];
  } else {
    throw UpdateError("public key file must hold a comment line and a key line");
  }
  auto raw = base64_decode(trim(key_line), "public key line");
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2
  // and 10 below.
  if (raw.size() != 42) throw UpdateError("public key has the wrong length");
  if (raw[0] != 'E' || raw[1] != 'd') throw UpdateError("public key algorithm is not Ed25519");
  MinisignPublicKey key;
  std::copy_n(raw.begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw.begin() + 10, 32, key.key.begin());
  return key;
}

MinisignSignature MinisignSignature::parse(std::string_view text) {
  ensure_sodium();
  text = trim(text);
  std::string decoded;
  if (!starts_with(text, kUntrusted)) {
    auto bytes = base64_decode(text, "signature");
    decoded.assign(bytes.begin(), bytes.end());
    text = decoded;
  }
  auto lines = lines_of(text);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted))
    throw UpdateError("signature must hold four lines: comment, signature, trusted comment, global signature");
  auto sig = base64_decode(trim(lines[1]), "signature line");
  // Here the 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (sig.size() != 74) throw UpdateError("signature line has the wrong length");
  MinisignSignature out;
  // The case of the second letter tells what was signed: "Ed" the package itself, "ED" a hash of
  // it.
  if (sig[0] == 'E' && sig[1] == 'd') {
    out.prehashed = false;
  } else if (sig[0] == 'E' && sig[1] == 'D') {
    out.prehashed = true;
  } else {
    throw UpdateError("unsupported signature algorithm");
  }
  std::copy_n(sig.begin() + 2, 8, out.key_id.begin());
  std::copy_n(sig.begin() + 10, 64, out.signature.begin());
  // Kept untrimmed, since a changed byte would make the global signature fail.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = base64_decode(trim(lines[3]), "global signature");
  if (global.size() != 64) throw UpdateError("global signature has the wrong length");
  std::copy(global.begin(), global.end(), out.global_signature.begin());
  return out;
}

void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig, std::string_view data) {
  ensure_sodium();
  // Compared first so that a package signed with another key is reported as such and not as a
  // damaged one.
  if (key.key_id != sig.key_id)
    throw UpdateError("signature key id " + key_id_hex(sig.key_id) + " does not match the public key " +
                      key_id_hex(key.key_id));
  int result;
  if (sig.prehashed) {
    // The prehashed form signs the 64-byte unkeyed BLAKE2b digest, so both the buffer size and the
    // absent key are part of the format.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    result = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    result = crypto_sign_verify_detached(sig.signature.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                         data.size(), key.key.data());
  }
  if (result != 0) throw UpdateError("signature does not match the package");
  // The global signature covers the 64 signature bytes followed by the comment, 84 bytes for a
  // comment of 20. This ties the comment to this one signature; without the check it could be
  // altered unnoticed.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    throw UpdateError("trusted comment signature does not match");
}

}  // namespace vesmaro::updater
