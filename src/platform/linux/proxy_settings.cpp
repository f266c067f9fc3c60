/*
 * Builds a function that asks GIO's resolver for an address's proxies and returns the first one
 * that curl_proxy_for() accepts.
 */
#include "platform/linux/proxy_settings.h"

#include <gio/gio.h>

#include <memory>

#include "platform/linux/gerror_text.h"

namespace vesmaro::platform {

transfer::ProxyResolver desktop_proxy_resolver(GProxyResolver* resolver) {
  GProxyResolver* chosen = resolver ? resolver : g_proxy_resolver_get_default();
  // The default resolver belongs to GIO, so a reference of our own balances the unref when the
  // last copy of the lambda goes.
  std::shared_ptr<GProxyResolver> held(G_PROXY_RESOLVER(g_object_ref(chosen)), g_object_unref);
  return [held](const std::string& url) -> std::optional<std::string> {
    GError* error = nullptr;
    gchar** proxies = g_proxy_resolver_lookup(held.get(), url.c_str(), nullptr, &error);
    if (!proxies) {
      g_warning("proxy settings could not be read: %s", take_message(error).c_str());
      return std::nullopt;
    }
    std::optional<std::string> chosen_proxy;
    for (gchar** p = proxies; *p && !chosen_proxy; ++p) chosen_proxy = transfer::curl_proxy_for(*p);
    g_strfreev(proxies);
    return chosen_proxy;
  };
}

}  // namespace vesmaro::platform
