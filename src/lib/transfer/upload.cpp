#include "lib/transfer/upload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "lib/bridge/failure.h"
#include "lib/transfer/web_url.h"

namespace vesmaro::transfer {
namespace {
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

bool is_token_char(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

size_t token_end(std::string_view s, size_t i) {
  while (i < s.size() && is_token_char(s[i])) ++i;
  return i;
}

size_t skip_space(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

// Streams the caller's bytes (or the staged file) into the request without copying them whole. A staged
// file still coming in is read as it grows: the read waits on this (the transfer's) thread.
struct ByteSource {
  std::span<const std::uint8_t> bytes;
  GrowingFile* file = nullptr;
  size_t offset = 0;
  size_t size() const { return file ? static_cast<size_t>(file->total()) : bytes.size(); }
};

size_t read_bytes(char* buffer, size_t size, size_t count, void* arg) {
  auto* source = static_cast<ByteSource*>(arg);
  size_t n = std::min(size * count, source->size() - source->offset);
  if (source->file) {
    try {
      n = source->file->read_at(source->offset, {reinterpret_cast<std::uint8_t*>(buffer), n});
    } catch (const std::exception&) {
      return CURL_READFUNC_ABORT;  // a read error, or the page gave the file up
    }
    if (n == 0 && source->offset < source->size()) return CURL_READFUNC_ABORT;  // the file shrank
  } else {
    std::memcpy(buffer, source->bytes.data() + source->offset, n);
  }
  source->offset += n;
  return n;
}

int seek_bytes(void* arg, curl_off_t offset, int origin) {
  auto* source = static_cast<ByteSource*>(arg);
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > source->size()) {
    return CURL_SEEKFUNC_FAIL;
  }
  source->offset = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }
}  // namespace

std::optional<std::string> upload_content_type(const std::vector<std::pair<std::string, std::string>>& fields) {
  for (const char* key : {"Content-Type", "content-type"}) {
    for (const auto& [name, value] : fields) {
      if (name == key) return value;
    }
  }
  return std::nullopt;
}

bool is_valid_media_type(std::string_view s) {
  size_t i = token_end(s, 0);
  if (i == 0 || i >= s.size() || s[i] != '/') return false;
  size_t j = token_end(s, i + 1);
  if (j == i + 1) return false;
  i = j;
  while (true) {
    i = skip_space(s, i);
    if (i == s.size()) return true;
    if (s[i] != ';') return false;
    i = skip_space(s, i + 1);
    if (i == s.size()) return true;
    j = token_end(s, i);
    if (j == i || j >= s.size() || s[j] != '=') return false;
    i = j + 1;
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && c != '\t') return false;
        if (c == 0x7F) return false;
        if (c == '\\') ++i;
        ++i;
      }
      if (i >= s.size()) return false;
      ++i;
    } else {
      j = token_end(s, i);
      if (j == i) return false;
      i = j;
    }
  }
}

void upload_presigned_post(const PresignedPost& request, const TransferSettings& settings) {
  auto url = parse_web_url(request.url);
  if (!url) throw bridge::Failure("Geçersiz yükleme bağlantısı.");
  if (!url->is_web()) throw bridge::Failure("Yalnızca http veya https yükleme bağlantıları desteklenir.");

  auto content_type = upload_content_type(request.fields);
  if (content_type && !is_valid_media_type(*content_type)) {
    throw bridge::Failure("Dosya türü yükleme isteğine eklenemedi.");
  }

  auto client = build_local_aware_http_client(url->href, settings);
  CURL* c = client->handle();

  std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(c));
  if (!form) throw bridge::Failure("Yükleme istemcisi hazırlanamadı.");
  for (const auto& [name, value] : request.fields) {
    curl_mimepart* part = curl_mime_addpart(form.get());
    if (!part || curl_mime_name(part, name.c_str()) != CURLE_OK ||
        curl_mime_data(part, value.data(), value.size()) != CURLE_OK) {
      throw bridge::Failure("Yükleme istemcisi hazırlanamadı.");
    }
  }
  ByteSource source{request.file_bytes, request.staged_file, 0};
  curl_mimepart* file = curl_mime_addpart(form.get());
  bool ok = file && curl_mime_name(file, "file") == CURLE_OK &&
            curl_mime_filename(file, request.file_name.c_str()) == CURLE_OK &&
            curl_mime_data_cb(file, static_cast<curl_off_t>(source.size()), read_bytes, seek_bytes, nullptr, &source) ==
                CURLE_OK;
  if (ok && content_type) ok = curl_mime_type(file, content_type->c_str()) == CURLE_OK;
  if (!ok) throw bridge::Failure("Dosya türü yükleme isteğine eklenemedi.");

  curl_easy_setopt(c, CURLOPT_URL, url->href.c_str());
  curl_easy_setopt(c, CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard_body);
  // A 100-continue round trip only slows small uploads down; the service answers at the end anyway.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  CURLcode rc = curl_easy_perform(c);
  curl_slist_free_all(headers);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A service may answer (413 above all) before it has read the whole body and close the
  // connection; the refusal it gave still counts. A success counts only for a transfer that completed: a
  // connection cut after the status line may have lost the rest of the answer.
  const bool success = status >= 200 && status <= 299;
  if (rc != CURLE_OK && (status == 0 || success)) {
    throw bridge::Failure("Dosya depolama servisine güvenli bağlantı kurulamadı.");
  }
  if (success) return;
  if (status == 413) throw bridge::Failure("Dosya boyutu izin verilen sınırı aşıyor.");
  if (status == 404) throw bridge::Failure("Dosya depolama alanı hazır değil.");
  throw bridge::Failure("Dosya yüklenemedi (" + std::to_string(status) + ").");
}
}  // namespace vesmaro::transfer
