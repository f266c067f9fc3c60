/*
 * Exercises the asset table: matching a request path to a stored entry, decompressing that entry
 * with Brotli and naming its media type. FixtureTable compresses small bodies in memory and builds
 * a Table from them; resolve is tested alone for path matching, serve for the whole way from
 * request to body. A request that matches nothing is answered with /index.html. When that page is
 * absent, or an entry does not decompress to its recorded size, serve gives no result. The
 * compressed bytes belong to the fixture, so it has to outlive the use of its tables.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <deque>

#include "lib/assets/assets.h"

using namespace vesmaro::assets;

namespace {

// A small table built the way the build step builds the real one.
class FixtureTable {
 public:
  FixtureTable(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [path, body] : files) {
      // Brotli's worst-case bound plus a margin, so the compressed stream fits whatever the body
      // is.
      std::string out(BrotliEncoderMaxCompressedSize(body.size()) + 16, '\0');
      // Goes in as the buffer's capacity and comes back as the number of bytes written, which the
      // resize then keeps.
      std::size_t size = out.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const uint8_t*>(body.data()), &size,
                            reinterpret_cast<uint8_t*>(out.data()));
      out.resize(size);
      paths_.push_back(path);
      blobs_.push_back(std::move(out));
      // Points at the strings now stored in the deques, not at the loop's local, which has been
      // moved from. The last field is the uncompressed length.
      entries_.push_back(
          {paths_.back(), reinterpret_cast<const uint8_t*>(blobs_.back().data()), blobs_.back().size(), body.size()});
    }
  }
  Table table() const { return Table(entries_); }
  std::vector<Entry>& entries() { return entries_; }

 private:
  // Deques, because push_back does not move the elements already there. A growing vector would
  // relocate the strings, and a short one keeps its bytes inside the string object, so earlier
  // entries would point at freed memory.
  std::deque<std::string> paths_, blobs_;
  std::vector<Entry> entries_;
};

// The returned object is built directly in the caller's variable, so the entries keep pointing
// into its own blobs. The entries of a copy would still point into the fixture it was copied from.
FixtureTable app() {
  return FixtureTable{{"/index.html", "<!doctype html><title>desktop</title>"},
                      {"/assets/index-abc123.js", "console.log(1)"},
                      {"/assets/index-abc123.css", "body{}"},
                      {"/favicon.svg", "<svg/>"},
                      {"/rnnoise-worklet.js", "worklet"},
                      {"/docs.html", "docs page"},
                      {"/guide/index.html", "guide page"},
                      {"/with space.js", "spaced"}};
}

}  // namespace

TEST(Assets, LookupOrder) {
  auto fixture = app();
  Table table = fixture.table();
  struct Case {
    const char* request;
    const char* answered_by;
  };
  // Besides an exact match, a path can be completed with .html or with a directory's index.html.
  // Escapes are decoded before matching, so %66 becomes f and finds the icon, and a query or
  // fragment is ignored. A path with .. is not normalized: /../favicon.svg gets the root page, not
  // the icon.
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-abc123.js", "/assets/index-abc123.js"},
      {"/favicon.svg", "/favicon.svg"},
      {"/friends/abc", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/with%20space.js", "/with space.js"},
      {"/assets/index%2Dabc123.js", "/assets/index-abc123.js"},
      {"/%66avicon.svg", "/favicon.svg"},
      {"/favicon.svg?v=2#top", "/favicon.svg"},
      {"favicon.svg", "/favicon.svg"},
      {"/%zz", "/index.html"},
      {"/%", "/index.html"},
      {"/../favicon.svg", "/index.html"},
      {"/assets/../../../etc/passwd", "/index.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/..%2f..%2fetc%2fpasswd", "/index.html"},
      {"/index.html%00.js", "/index.html"},
  };
  for (const auto& c : cases) {
    const Entry* e = table.resolve(c.request);
    ASSERT_NE(e, nullptr) << c.request;
    EXPECT_EQ(e->path, c.answered_by) << c.request;
  }
}

TEST(Assets, ServeDecompressesAndTypes) {
  auto fixture = app();
  Table table = fixture.table();
  struct Case {
    const char* request;
    const char* body;
    const char* type;
    // Expected for /servers/1/2 as well, although that request names no HTML file: it is answered
    // with the root page.
    bool document;
  };
  const Case cases[] = {
      {"/", "<!doctype html><title>desktop</title>", "text/html; charset=utf-8", true},
      {"/servers/1/2", "<!doctype html><title>desktop</title>", "text/html; charset=utf-8", true},
      {"/assets/index-abc123.js", "console.log(1)", "text/javascript; charset=utf-8", false},
      {"/assets/index-abc123.css", "body{}", "text/css; charset=utf-8", false},
      {"/favicon.svg", "<svg/>", "image/svg+xml", false},
  };
  for (const auto& c : cases) {
    auto r = serve(table, c.request);
    ASSERT_TRUE(r) << c.request;
    EXPECT_EQ(r->body, c.body) << c.request;
    EXPECT_EQ(r->media_type, c.type) << c.request;
    EXPECT_EQ(r->is_document, c.document) << c.request;
  }
}

TEST(Assets, MediaTypes) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The extension is matched without regard to case and only in the last path segment, so the .js
  // in /dir.js/file does not count.
  const Case cases[] = {{"/a.HTML", "text/html; charset=utf-8"},
                        {"/a.mjs", "text/javascript; charset=utf-8"},
                        {"/x/a.png", "image/png"},
                        {"/a.woff2", "font/woff2"},
                        {"/a.wasm", "application/wasm"},
                        {"/noext", "application/octet-stream"},
                        {"/dir.js/file", "application/octet-stream"},
                        {"/a.json", "application/json"}};
  for (const auto& c : cases) EXPECT_EQ(media_type(c.path), c.type) << c.path;
}

TEST(Assets, CorruptOrMissingEntriesGiveNothing) {
  auto fixture = app();
  fixture.entries()[0].original_size += 1;  // recorded size no longer matches the stream
  EXPECT_FALSE(serve(fixture.table(), "/"));
  auto truncated = app();
  // Entry 1 is the script requested below, by the order in app(). Half its compressed length
  // leaves an incomplete stream.
  truncated.entries()[1].size /= 2;
  EXPECT_FALSE(serve(truncated.table(), "/assets/index-abc123.js"));
  // With no /index.html in the table, an unknown path has no fallback either.
  FixtureTable empty{{"/favicon.svg", "<svg/>"}};
  EXPECT_FALSE(serve(empty.table(), "/unknown"));
}

TEST(Assets, PercentDecode) {
  EXPECT_EQ(percent_decode("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode("/%C3%BC"), "/\xC3\xBC");
  // An escape needs two hex digits. An incomplete or invalid one stays in the text as written and
  // does not make the whole path fail.
  EXPECT_EQ(percent_decode("/%2"), "/%2");
  EXPECT_EQ(percent_decode("/%g0"), "/%g0");
  EXPECT_EQ(percent_decode("/100%"), "/100%");
}
