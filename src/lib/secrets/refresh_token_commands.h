#pragma once
// Bodies of the host commands secret_get, secret_set and secret_delete. The page reaches exactly one
// keyring item through them, the session's refresh token under the application identity; the item name is
// fixed here and never comes from the page.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/secrets/secret_store.h"

namespace vesmaro::secrets {

inline constexpr const char* kRefreshTokenItem = "refresh-token";
// Refresh tokens are short opaque texts; anything far larger is not one.
inline constexpr std::size_t kMaxSecretBytes = 16 * 1024;

// Serialises keyring calls that arrive on different worker threads, so that a write and a delete issued one
// after the other by the page cannot interleave inside the Secret Service.
class RefreshTokenCommands {
 public:
  explicit RefreshTokenCommands(std::shared_ptr<SecretStore> store) : store_(std::move(store)) {}

  // The stored token, or nothing when there is none. Throws bridge::Failure with a text for the page.
  std::optional<std::string> get();
  // Throws bridge::Failure for an empty, oversized or NUL-carrying value and for keyring failures.
  void set(const std::string& value);
  // Deleting a missing item is no error.
  void remove();

 private:
  std::shared_ptr<SecretStore> store_;
  std::mutex mutex_;
};

}  // namespace vesmaro::secrets
