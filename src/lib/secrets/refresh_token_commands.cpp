#include "lib/secrets/refresh_token_commands.h"

namespace vesmaro::secrets {

std::optional<std::string> RefreshTokenCommands::get() {
  std::lock_guard lock(mutex_);
  return store_->get(kRefreshTokenItem);
}

void RefreshTokenCommands::set(const std::string& value) {
  // The keyring keeps C strings: an embedded NUL would silently cut the token short.
  if (value.empty() || value.size() > kMaxSecretBytes || value.find('\0') != std::string::npos) {
    throw bridge::Failure(secret_texts::kInvalidValue);
  }
  std::lock_guard lock(mutex_);
  store_->set(kRefreshTokenItem, value);
}

void RefreshTokenCommands::remove() {
  std::lock_guard lock(mutex_);
  store_->remove(kRefreshTokenItem);
}

}  // namespace vesmaro::secrets
