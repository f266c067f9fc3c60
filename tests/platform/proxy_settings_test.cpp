// The desktop's proxy settings as GIO's resolver gives them, per address.
#include "platform/linux/proxy_settings.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

TEST(DesktopProxySettings, AnswerTheProxyOfEachAddressInLibcurlsForm) {
  const gchar* ignored[] = {"*.lan", "127.0.0.1", nullptr};
  GProxyResolver* settings = g_simple_proxy_resolver_new("socks://proxy.example:1080", const_cast<gchar**>(ignored));
  g_simple_proxy_resolver_set_uri_proxy(G_SIMPLE_PROXY_RESOLVER(settings), "http", "http://web-proxy.example:3128");
  auto proxy_for = vesmaro::platform::desktop_proxy_resolver(settings);
  g_object_unref(settings);  // the resolver keeps its own reference

  EXPECT_EQ(proxy_for("https://storage.example/upload"), "socks5h://proxy.example:1080");
  EXPECT_EQ(proxy_for("http://storage.example/upload"), "http://web-proxy.example:3128");
  EXPECT_EQ(proxy_for("https://files.lan/a.png"), "");
  EXPECT_EQ(proxy_for("http://127.0.0.1:4000/api"), "");
}

}  // namespace
