/*
 * Registers the page's upload, download and open-link commands and turns their JSON arguments into
 * calls on the transfer and link code. An upload takes its bytes either from a staged file, named
 * by token, or inline from the same fileBytes argument; the staged form is tried first. A scope
 * guard releases the staged file however the upload ends. The handlers capture the dialog, the
 * opener and the staged files by reference, while the settings are one shared immutable copy.
 */
#include "lib/transfer/commands.h"

#include <sodium.h>

#include "lib/bridge/failure.h"
#include "lib/transfer/upload.h"

namespace vesmaro::transfer {

namespace {
constexpr const char* kBytesExpected = "a list of byte values (0-255) or base64 text";
constexpr const char* kStagedExpected = "the token of a file staged for this call";

// {"staged": token}: the file the page streams to the host, taken once; it may still be coming in.
std::shared_ptr<GrowingFile> take_staged_file(const bridge::Call& call, StagedFiles& staged) {
  const bridge::Json* value = bridge::args::find(call.args(), "fileBytes");
  // Null tells the caller to try the inline forms. An object, by contrast, must carry a usable
  // token, or the call fails below.
  if (!value || !value->is_object()) return nullptr;
  const auto token = value->find("staged");
  if (token == value->end() || !token->is_string())
    bridge::args::fail(call.command(), "fileBytes", kStagedExpected, value);
  // Taking a file uses up its token, so a second call with the same token fails here.
  auto file = staged.take_to_send(token->get<std::string>());
  if (!file) bridge::args::fail(call.command(), "fileBytes", kStagedExpected, value);
  return file;
}

// Once the send has ended, a file still coming in is of no use: it fails, so the page's next piece is
// refused and the page stops posting.
struct LetGo {
  StagedFiles& staged;
  std::shared_ptr<GrowingFile> file;
  ~LetGo() {
    if (!file) return;
    // Must come before settle, which removes only entries that have failed or are both complete
    // and taken; the entry of an unfinished file would otherwise stay.
    if (!file->complete()) file->fail("the transfer ended");
    staged.settle(file);
  }
};
}  // namespace

std::vector<std::uint8_t> read_file_bytes(const bridge::Call& call) {
  const bridge::Json* value = bridge::args::find(call.args(), "fileBytes");
  if (!value || value->is_null()) bridge::args::fail(call.command(), "fileBytes", kBytesExpected, nullptr);
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    // Four base64 characters carry three bytes, and the extra 3 covers the rounding of the
    // division: 8 characters get room for 9 bytes and decode to at most 6. The buffer is cut to
    // the real length afterwards.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    size_t length = 0;
    // With no end pointer passed, libsodium treats characters left over after the base64 text as
    // an error, so the whole string has to decode.
    if (sodium_init() < 0 || sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                                               nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
      bridge::args::fail(call.command(), "fileBytes", kBytesExpected, value);
    }
    bytes.resize(length);
    return bytes;
  }
  std::vector<std::uint8_t> bytes;
  if (!bridge::args::Reader<std::vector<std::uint8_t>>::read(*value, bytes)) {
    bridge::args::fail(call.command(), "fileBytes", kBytesExpected, value);
  }
  return bytes;
}

void register_transfer_commands(bridge::Bridge& bridge, SaveDialog& dialog, links::UrlOpener& opener,
                                StagedFiles& staged, TransferSettings transfer_settings) {
  auto settings = std::make_shared<const TransferSettings>(std::move(transfer_settings));
  bridge.command("upload_presigned_post", bridge::Run::Blocking,
                 [settings, &staged](bridge::Call& call) -> bridge::Json {
                   auto url = call.arg<std::string>("url");
                   auto fields = call.arg<std::map<std::string, std::string>>("fields");
                   auto file_name = call.arg<std::string>("fileName");
                   // Keeps the file alive behind the raw pointer stored in the post, and its
                   // destructor also runs when the upload throws.
                   const LetGo file{staged, take_staged_file(call, staged)};
                   std::vector<std::uint8_t> bytes;
                   if (!file.file) bytes = read_file_bytes(call);
                   PresignedPost post{url, {fields.begin(), fields.end()}, file_name, bytes};
                   post.staged_file = file.file.get();
                   upload_presigned_post(post, *settings);
                   return nullptr;
                 });
  // A new document cannot name the files the old one staged, nor go on with them.
  bridge.on_page_started([&staged] { staged.drop_all(); });
  bridge.command("download_attachment_to_path", bridge::Run::Blocking,
                 [&dialog, settings](bridge::Call& call) -> bridge::Json {
                   auto url = call.arg<std::string>("url");
                   auto file_name = call.arg<std::string>("fileName");
                   auto saved = download_attachment_to_path(url, file_name, dialog, *settings);
                   return saved ? bridge::Json(*saved) : bridge::Json(nullptr);
                 });
  bridge.command("open_external_url", bridge::Run::Worker, [&opener](bridge::Call& call) -> bridge::Json {
    links::open_external_url(call.arg<std::string>("url"), opener);
    return nullptr;
  });
}

}  // namespace vesmaro::transfer
