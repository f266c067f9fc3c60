#include "lib/secrets/refresh_token_commands.h"

namespace vesmaro::secrets {

std::optional<std::string> RefreshTokenCommands::get() {
  std::lock_guard lock(mutex_);
  return store_->get(refresh_token_item);
}

void RefreshTokenCommands::set(const std::string& value) {
  // The keyring keeps C strings: an embedded NUL would silently cut the token short.
  if (value.empty() || value.size() > max_secret_bytes || value.find('\0') != std::string::npos) {
    throw SecretStoreError(secret_texts::invalid_value);
  }
  std::lock_guard lock(mutex_);
  store_->set(refresh_token_item, value);
}

void RefreshTokenCommands::remove() {
  std::lock_guard lock(mutex_);
  store_->remove(refresh_token_item);
}

}  // namespace vesmaro::secrets
