#pragma once
// The transfer and link commands as the page calls them.

#include "lib/bridge/bridge.h"
#include "lib/links/open_url.h"
#include "lib/transfer/download.h"
#include "lib/transfer/http_client.h"
#include "lib/transfer/staged_files.h"

namespace vesmaro::transfer {

// `fileBytes` of upload_presigned_post in its inline forms: a list of byte values, or the same bytes as
// base64 text. Throws bridge::ArgumentError for anything else. (The front end streams a file to the host
// and passes {"staged": token}, possibly before the last piece is in; see StagedFiles.)
std::vector<std::uint8_t> read_file_bytes(const bridge::Call& call);

// Registers upload_presigned_post and download_attachment_to_path (on the blocking pool: a transfer or a
// dialog may take minutes) and open_external_url (worker pool). The staged files are dropped whenever a new
// page starts. The dialog, the opener and the staged files must stay alive as long as the bridge.
void register_transfer_commands(bridge::Bridge& bridge, SaveDialog& dialog, links::UrlOpener& opener,
                                StagedFiles& staged, TransferSettings settings = default_transfer_settings());

}  // namespace vesmaro::transfer
