#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/transfer/http_client.h"
#include "lib/transfer/staged_files.h"

namespace vesmaro::transfer {
struct PresignedPost {
  std::string url;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string file_name;
  std::span<const std::uint8_t> file_bytes;  // not owned; must outlive the call
  GrowingFile* staged_file = nullptr;        // when set, the file's bytes come from here instead (waiting
                                             // for those of a file still coming in)
};

// The part type: the field "Content-Type", else "content-type" (exact spellings), else none.
std::optional<std::string> upload_content_type(const std::vector<std::pair<std::string, std::string>>& fields);

// A media type "type/subtype" with optional parameters, as an HTTP header value allows.
bool is_valid_media_type(std::string_view text);

// Posts the file as multipart/form-data to the storage service, streaming its bytes. Throws
// bridge::Failure with the text for the page on every failure, also when the connection breaks off after
// the service's success status.
void upload_presigned_post(const PresignedPost& request,
                           const TransferSettings& settings = default_transfer_settings());
}  // namespace vesmaro::transfer
