#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "lib/transfer/http_client.h"

namespace vesmaro::transfer {
// The system save dialog. Called from a worker thread; blocks until the user has chosen.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // The chosen path, or nothing when the user cancelled. Throws when the dialog cannot be shown.
  virtual std::optional<std::filesystem::path> choose_save_path(const std::string& proposed_name) = 0;
};

// Asks where to save, downloads the whole body, then writes it. Returns the saved path as text, or
// nothing when the user cancelled (no request is made then). Throws bridge::Failure on failure.
std::optional<std::string> download_attachment_to_path(const std::string& url, const std::string& file_name,
                                                       SaveDialog& dialog,
                                                       const TransferSettings& settings = default_transfer_settings());

// Writes the bytes to the path (created or truncated). Throws bridge::Failure on failure.
void write_file_bytes(const std::filesystem::path& path, const std::string& bytes);
}  // namespace vesmaro::transfer
