// The web view's own data: at sign-out the page drops what the web view cached of the session (attachments
// and pictures it viewed, in memory and on disk), "plugin:webview|clear_cache". Local storage stays: the
// page removes its own items.
#include <webkit2/webkit2.h>

#include <memory>

#include "lib/bridge/failure.h"
#include "platform/linux/facility_adapters.h"

namespace vesmaro::platform {
namespace {

constexpr const char* kClearFailed = "Önbellek temizlenemedi.";

void on_cleared(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<bridge::Reply> reply(static_cast<bridge::Reply*>(data));
  GError* error = nullptr;
  if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
    reply->resolve(nullptr);
    return;
  }
  g_warning("clearing the web view's caches failed: %s", error ? error->message : "unknown error");
  g_clear_error(&error);
  reply->reject(kClearFailed);
}

}  // namespace

void register_webview(Host& host) {
  host.bridge->facility_deferred("webview", "clear_cache", [&host](bridge::Call&, bridge::Reply reply) {
    if (!host.context) {
      reply.reject(kClearFailed);
      return;
    }
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(host.context);
    const auto types =
        static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE);
    // A time span of 0 clears everything, whenever it was stored.
    webkit_website_data_manager_clear(data, types, 0, nullptr, on_cleared, new bridge::Reply(std::move(reply)));
  });
}

}  // namespace vesmaro::platform
