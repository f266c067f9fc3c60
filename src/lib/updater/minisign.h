#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesmaro::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};

  // Reads a public key given either as a key file (comment line and key line), as that file encoded
  // in base64 (the form kept in the build settings), or as the bare key line. Throws UpdateError.
  static MinisignPublicKey parse(std::string_view text);
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest of the file
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};

  // Reads a signature file's text, or that text encoded in base64. Throws UpdateError.
  static MinisignSignature parse(std::string_view text);
};

// Checks the signature of `data` and of the trusted comment. Throws UpdateError naming what failed.
void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);

std::string key_id_hex(const KeyId& id);

}  // namespace vesmaro::updater
