#pragma once
// The transfer and link commands as the page calls them.

#include "lib/bridge/bridge.h"
#include "lib/links/open_url.h"
#include "lib/transfer/download.h"
#include "lib/transfer/http_client.h"

namespace vesmaro::transfer {

// `fileBytes` of upload_presigned_post: a list of byte values, or the same bytes as base64 text (the
// compact form the front end sends). Throws bridge::ArgumentError for anything else.
std::vector<std::uint8_t> read_file_bytes(const bridge::Call& call);

// Registers upload_presigned_post and download_attachment_to_path (on the blocking pool: a transfer or a
// dialog may take minutes) and open_external_url (worker pool). The dialog and the opener must stay alive
// as long as the bridge.
void register_transfer_commands(bridge::Bridge& bridge, SaveDialog& dialog, links::UrlOpener& opener,
                                const TransferSettings& settings = default_transfer_settings());

}  // namespace vesmaro::transfer
