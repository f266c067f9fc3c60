#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "lib/bridge/failure.h"

namespace vesmaro::secrets {

// The system keyring as the host uses it: one secret per item name, under the application identity.
// Implementations may block (D-Bus round trips); call them from worker threads. A keyring failure throws
// bridge::Failure with one of the texts below.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<std::string> get(const std::string& item) = 0;
  virtual void set(const std::string& item, const std::string& value) = 0;
  // Removing a missing item is no error.
  virtual void remove(const std::string& item) = 0;
};

namespace secret_texts {
inline constexpr const char* kUnavailable = "Sistem anahtarlığına ulaşılamadı.";
inline constexpr const char* kReadFailed = "Oturum bilgisi anahtarlıktan okunamadı.";
inline constexpr const char* kWriteFailed = "Oturum bilgisi anahtarlığa kaydedilemedi.";
inline constexpr const char* kDeleteFailed = "Oturum bilgisi anahtarlıktan silinemedi.";
inline constexpr const char* kInvalidValue = "Anahtarlığa kaydedilecek oturum bilgisi geçersiz.";
}  // namespace secret_texts

}  // namespace vesmaro::secrets
