#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace vesmaro {

// A failure of the system keyring, with a plain text for the page.
struct SecretStoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The system keyring as the host uses it: one secret per item name, under the application identity.
// Implementations may block (D-Bus round trips); call them from worker threads.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<std::string> get(const std::string& item) = 0;
  virtual void set(const std::string& item, const std::string& value) = 0;
  // Removing a missing item is no error.
  virtual void remove(const std::string& item) = 0;
};

namespace secret_texts {
inline constexpr const char* unavailable = "Sistem anahtarlığına ulaşılamadı.";
inline constexpr const char* read_failed = "Oturum bilgisi anahtarlıktan okunamadı.";
inline constexpr const char* write_failed = "Oturum bilgisi anahtarlığa kaydedilemedi.";
inline constexpr const char* delete_failed = "Oturum bilgisi anahtarlıktan silinemedi.";
inline constexpr const char* invalid_value = "Anahtarlığa kaydedilecek oturum bilgisi geçersiz.";
}  // namespace secret_texts

}  // namespace vesmaro
