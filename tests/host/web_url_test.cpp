/*
 * Feeds addresses to parse_web_url and compares the parts it returns, for web addresses, for other
 * schemes and for text that is no absolute URL. The result is an optional: empty means the text
 * did not parse, while a non-web scheme parses but leaves host and href empty.
 */
#include <gtest/gtest.h>

#include "lib/transfer/web_url.h"

namespace {
// For rows with parses set to false the three expected strings are not looked at.
struct UrlCase {
  const char* input;
  bool parses;
  const char* scheme;
  const char* host;
  const char* href;
};

TEST(ParseWebUrl, RecognisesSchemesAndNormalisesWebUrls) {
  // Port 80 disappears from an http address because it is the default, while 8443 stays. In the
  // second row "/a/../b" collapses to "/b", and scheme and host become lower case.
  const UrlCase cases[] = {
      {"https://example.com", true, "https", "example.com", "https://example.com/"},
      {"HTTP://Example.COM:80/a/../b?q=1#top", true, "http", "example.com", "http://example.com/b?q=1#top"},
      {"  https://example.com/x y\t ", true, "https", "example.com", "https://example.com/x%20y"},
      {"https://example.com:8443/p", true, "https", "example.com", "https://example.com:8443/p"},
      {"http://[::1]:9000/up", true, "http", "[::1]", "http://[::1]:9000/up"},
      {"https:\\\\example.com\\a\\b", true, "https", "example.com", "https://example.com/a/b"},
      {"http://user:pw@127.0.0.1/", true, "http", "127.0.0.1", "http://user:pw@127.0.0.1/"},
      {"javascript:alert(1)", true, "javascript", "", ""},
      {"JavaScript:alert(1)", true, "javascript", "", ""},
      {"mailto:ada@example.com", true, "mailto", "", ""},
      {"ftp://files.example.com/a", true, "ftp", "", ""},
      {"data:text/html,<b>x</b>", true, "data", "", ""},
      {"not a url", false, "", "", ""},
      {"example.com/path", false, "", "", ""},
      {"/relative/path", false, "", "", ""},
      {"", false, "", "", ""},
      {"1http://example.com", false, "", "", ""},
      {"https://", false, "", "", ""},
      {"http://exa mple.com/", false, "", "", ""},
  };
  for (const auto& c : cases) {
    auto url = vesmaro::transfer::parse_web_url(c.input);
    ASSERT_EQ(url.has_value(), c.parses) << c.input;
    // A row that was expected to fail ends here, before the empty optional is dereferenced.
    if (!url) continue;
    EXPECT_EQ(url->scheme, c.scheme) << c.input;
    EXPECT_EQ(url->host, c.host) << c.input;
    EXPECT_EQ(url->href, c.href) << c.input;
  }
}
}  // namespace
