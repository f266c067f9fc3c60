/*
 * Fetches an address with libcurl and collects the body in memory, handing each chunk to an
 * optional handler as it arrives. http_get checks the address, configures one handle and runs it,
 * while curl calls on_write with the body; the two share a Transfer that lives on http_get's
 * stack. on_write reports a refusal by noting the reason there and returning 0, and http_get turns
 * that note into an UpdateError once curl has stopped.
 */
#include "lib/updater/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "lib/updater/error.h"

namespace vesmaro::updater {
namespace {

// The pointers are borrowed from http_get, whose frame outlasts the transfer.
struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  std::string body;
  std::string failure;  // set when the write callback refuses the body
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // Judged before anything is stored, so the body of an error page reaches neither the buffer nor
  // the handler.
  if (status < 200 || status > 299) {
    t->failure = "server answered HTTP " + std::to_string(status);
    return 0;
  }
  // Tested before appending: with a limit of 100 and 90 bytes held, a chunk of 10 passes and one
  // of 11 is refused.
  if (t->request->max_body && t->body.size() + n > t->request->max_body) {
    t->failure = "response is larger than " + std::to_string(t->request->max_body) + " bytes";
    return 0;
  }
  t->body.append(data, n);
  if (t->on_chunk && *t->on_chunk) {
    // curl reports -1 when the length is unknown, which leaves `total` empty.
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> total;
    if (length >= 0) total = static_cast<std::uint64_t>(length);
    // An exception must not unwind through curl's C code, so its message is kept and the transfer
    // aborted.
    try {
      (*t->on_chunk)(std::string_view(data, n), total);
    } catch (const std::exception& e) {
      t->failure = e.what();
      return 0;
    }
  }
  return n;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool is_allowed_update_url(std::string_view url) {
  global_init();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  std::string s(scheme);
  // curl allocates these strings, so they are copied first and then released with curl_free.
  curl_free(scheme);
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  std::string h(host);
  curl_free(host);
  if (s == "https") return true;
  if (s != "http") return false;
  // The whole host is compared, so a longer name that merely begins with "localhost" fails. curl
  // keeps the brackets around an IPv6 host.
  return h == "127.0.0.1" || h == "localhost" || h == "[::1]";
}

std::string http_get(const HttpRequest& request, const ChunkHandler& on_chunk) {
  global_init();
  if (!is_allowed_update_url(request.url))
    throw UpdateError("address '" + request.url + "' is not https (plain http is allowed on loopback only)");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw UpdateError("HTTP client could not be created");
  Transfer t;
  t.curl = curl.get();
  t.request = &request;
  t.on_chunk = &on_chunk;
  char errbuf[CURL_ERROR_SIZE] = {0};
  // curl does not copy the header list, so it has to stay alive until the transfer ends.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  if (!request.accept.empty()) headers.reset(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Plain http may serve the first request, to loopback, but no redirect may lead to it.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps curl from using signals for its timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  if (!transfer::apply_proxy(c, request.proxy, request.url)) throw UpdateError("proxy settings were refused");
  if (request.timeout) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  } else {
    // No overall limit, but a connection that stops delivering for a minute is given up.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  }

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // The noted reason goes first, since curl itself would report only a write error.
    if (!t.failure.empty()) throw UpdateError(t.failure);
    std::string cause = std::string(curl_easy_strerror(rc));
    if (errbuf[0]) cause += ": " + std::string(errbuf);
    // A stalled connection ends with the same curl code as the overall limit, so timed_out() can
    // be true without a configured timeout.
    throw UpdateError(cause, rc == CURLE_OPERATION_TIMEDOUT ? UpdateError::Kind::TimedOut : UpdateError::Kind::Failed);
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // An error response without a body never calls on_write, so its status is caught here.
  if (status < 200 || status > 299) throw UpdateError("server answered HTTP " + std::to_string(status));
  return std::move(t.body);
}

}  // namespace vesmaro::updater
