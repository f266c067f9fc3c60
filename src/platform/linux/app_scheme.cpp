// The app scheme: answers every path of the front end from the embedded table under the content policy.
// In development mode it relays the development server instead, so the page keeps the app's origin.
#include <curl/curl.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/assets/assets.h"
#include "platform/linux/host.h"

namespace vesmaro::platform {

namespace {

struct Answer {
  int status = 200;
  std::string media_type;
  std::string body;
  bool document = false;
};

void finish(WebKitURISchemeRequest* request, const Answer& answer, const std::string& policy) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.media_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  if (answer.document) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void fail(WebKitURISchemeRequest* request, const std::string& why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Development only: fetch the same path from the development server.
void relay(Host& host, WebKitURISchemeRequest* request) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string rest = uri.substr(std::string(app::kAppOrigin).size());
  std::string target = host.dev_server + (rest.empty() ? "/" : rest);
  g_object_ref(request);
  std::string policy = host.policy;
  std::thread([request, target, policy] {
    Answer answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    answer.status = static_cast<int>(status);
    answer.media_type = type ? type : "application/octet-stream";
    answer.document = answer.media_type.rfind("text/html", 0) == 0;
    curl_easy_cleanup(curl);
    post_to_main([request, answer = std::move(answer), policy, rc, target] {
      if (rc != CURLE_OK) fail(request, "development server unreachable: " + target);
      else finish(request, answer, policy);
      g_object_unref(request);
    });
  }).detach();
}

// A file's body streamed in by the page: read in pieces on the main loop into a staged file, so the host
// never holds the whole file; the answer names the token a transfer command takes it by. The page posts the
// file as array buffers of a bounded size, one request each (a Blob as the body crashes WebKitGTK when its
// stream is read here), so neither side holds more than one piece. A piece of a growing file goes straight
// into the file a transfer may already be sending.
struct Staging {
  WebKitURISchemeRequest* request;
  GInputStream* body;
  transfer::StagedFiles* files;
  transfer::StagedFile file;                       // a whole file, or one continued with ?after=
  std::shared_ptr<transfer::GrowingFile> growing;  // a growing file's piece
  bool first = false;                              // the growing file's first piece: answer its tokens
  std::string policy;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(1024 * 1024);

  ~Staging() {
    g_object_unref(body);
    g_object_unref(request);
  }
};

void answer_json(WebKitURISchemeRequest* request, int status, const std::string& json, const std::string& policy) {
  finish(request, Answer{status, "application/json", json, false}, policy);
}

// A growing file's piece could not be read or written: the file fails, and its transfer with it.
void give_up(Staging& staging, const std::string& why) {
  if (!staging.growing) return;
  staging.growing->fail(why);
  staging.files->settle(staging.growing);
}

// The whole body is in.
void finish_staged_piece(Staging& staging) {
  if (!staging.growing) {
    const std::string token = staging.files->keep(std::move(staging.file));
    return answer_json(staging.request, 200, R"({"token":")" + token + R"("})", staging.policy);
  }
  staging.growing->end_piece();
  if (!staging.first) {
    staging.files->settle(staging.growing);
    return answer_json(staging.request, 200, "{}", staging.policy);
  }
  const auto tokens = staging.files->keep_growing(staging.growing);
  answer_json(staging.request, 200, R"({"token":")" + tokens.token + R"(","append":")" + tokens.append + R"("})",
              staging.policy);
}

void read_staged_piece(Staging* staging);

void on_staged_piece(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Staging> staging(static_cast<Staging*>(data));
  GError* error = nullptr;
  const gssize n = g_input_stream_read_finish(staging->body, result, &error);
  if (n < 0) {
    g_warning("the page's file could not be read: %s", error ? error->message : "unknown error");
    g_clear_error(&error);
    give_up(*staging, "the page's piece could not be read");
    return answer_json(staging->request, 500, R"({"error":"read"})", staging->policy);
  }
  try {
    if (n == 0) return finish_staged_piece(*staging);
    const std::span<const std::uint8_t> bytes{staging->buffer.data(), static_cast<std::size_t>(n)};
    if (!staging->growing) {
      staging->file.append(bytes);
    } else if (!staging->growing->write(bytes)) {
      // Past the declared size (the file has failed), or failed meanwhile (cancelled, its transfer ended).
      staging->files->settle(staging->growing);
      return answer_json(staging->request, 409, R"({"error":"size"})", staging->policy);
    }
  } catch (const std::exception& e) {
    g_warning("the page's file could not be staged: %s", e.what());
    give_up(*staging, "the piece could not be written");
    return answer_json(staging->request, 507, R"({"error":"write"})", staging->policy);
  }
  read_staged_piece(staging.release());
}

void read_staged_piece(Staging* staging) {
  g_input_stream_read_async(staging->body, staging->buffer.data(), staging->buffer.size(), G_PRIORITY_DEFAULT, nullptr,
                            on_staged_piece, staging);
}

void stage_file(Host& host, WebKitURISchemeRequest* request, std::string_view query) {
  using Kind = transfer::StagedPiece::Kind;
  const std::optional<transfer::StagedPiece> piece = transfer::staged_piece(query);
  if (!piece) return answer_json(request, 400, R"({"error":"query"})", host.policy);
  if (piece->kind == Kind::Cancel) {
    if (!host.staged_files.cancel(piece->token)) return answer_json(request, 404, R"({"error":"token"})", host.policy);
    return answer_json(request, 200, "{}", host.policy);
  }
  transfer::StagedFile file;
  std::shared_ptr<transfer::GrowingFile> growing;
  if (piece->kind == Kind::After) {
    std::optional<transfer::StagedFile> earlier = host.staged_files.take(piece->token);
    if (!earlier) return answer_json(request, 404, R"({"error":"token"})", host.policy);
    file = std::move(*earlier);
  } else if (piece->kind == Kind::Append) {
    growing = host.staged_files.appending(piece->token);
    if (!growing) return answer_json(request, 404, R"({"error":"token"})", host.policy);
    switch (growing->start_piece(piece->number)) {
      case transfer::GrowingFile::Start::Ok: break;
      case transfer::GrowingFile::Start::OutOfOrder:
        return answer_json(request, 409, R"({"error":"offset"})", host.policy);
      case transfer::GrowingFile::Start::Failed:
        host.staged_files.settle(growing);
        return answer_json(request, 404, R"({"error":"token"})", host.policy);
    }
  } else {
    try {
      file = host.staged_files.create();
    } catch (const std::exception& e) {
      g_warning("%s", e.what());
      return answer_json(request, 507, R"({"error":"write"})", host.policy);
    }
    if (piece->kind == Kind::Sized) {
      growing = host.staged_files.grow(std::move(file), piece->number);
      growing->start_piece(0);
    }
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) body = g_memory_input_stream_new();  // an empty piece
  read_staged_piece(new Staging{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), body, &host.staged_files,
                                std::move(file), std::move(growing), piece->kind == Kind::Sized, host.policy});
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  Host& host = *static_cast<Host*>(data);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string origin = app::kAppOrigin;
  if (uri.compare(0, origin.size(), origin) != 0 || (uri.size() > origin.size() && uri[origin.size()] != '/')) {
    return fail(request, "unknown address " + uri);
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* request_path = webkit_uri_scheme_request_get_path(request);
  if (method && std::string_view(method) == "POST") {
    if (request_path && std::string_view(request_path) == transfer::kStagedFilePath) {
      const std::size_t mark = uri.find('?');
      return stage_file(host, request,
                        mark == std::string::npos ? std::string_view() : std::string_view(uri).substr(mark + 1));
    }
    return answer_json(request, 405, R"({"error":"method"})", host.policy);
  }
  if (host.options.development) return relay(host, request);
  static const assets::Table table(assets::embedded_table());
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = assets::serve(table, path ? path : "/");
  if (!served) return fail(request, "the embedded front end is damaged");
  finish(request, Answer{200, served->media_type, std::move(served->body), served->is_document}, host.policy);
}

}  // namespace

void register_app_scheme(Host& host, WebKitWebContext* context) {
  if (host.options.development) curl_global_init(CURL_GLOBAL_DEFAULT);  // before any relay thread
  webkit_web_context_register_uri_scheme(context, app::kAppScheme, on_request, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, app::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app::kAppScheme);
}

}  // namespace vesmaro::platform
