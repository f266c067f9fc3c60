/*
 * Runs tables of literal inputs through the version comparison, the manifest reader and the date
 * formatter of the updater. SemVer::parse and format_pub_date report bad text as an empty
 * optional, while parse_manifest throws UpdateError, so the tests check failure in two different
 * ways. A manifest's version string also ends up parsed in Release::semver, which ties the
 * manifest tests to the rules pinned by the version tests. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "lib/updater/error.h"
#include "lib/updater/manifest.h"
#include "lib/updater/semver.h"

using namespace vesmaro::updater;

namespace {

// Reduces a comparison result to -1, 0 or 1, so the table pins the direction and leaves compare
// free to return other magnitudes.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(SemVerTest, OrdersByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Numeric identifiers compare as numbers: beta.2 sorts before beta.11, though as text "11" would
  // come first. A leading "v" and the build part after "+" do not affect the order. The last pair
  // differs by one at the top of the unsigned 64-bit range; a double would round both to 2^64 and
  // call them equal.
  const Case cases[] = {
      {"0.1.2", "0.1.2", 0},
      {"0.1.2", "0.1.3", -1},
      {"0.2.0", "0.1.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.1.10", "0.1.9", 1},
      {"v0.1.3", "0.1.3", 0},
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"0.1.3-rc.1", "0.1.2", 1},
      {"1.0.0+build.5", "1.0.0+build.1", 0},
      {"1.0.0-1", "1.0.0-a", -1},
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},
  };
  for (const auto& c : cases) {
    auto a = SemVer::parse(c.a);
    auto b = SemVer::parse(c.b);
    // Both optionals are dereferenced below, so a row that does not parse has to stop the test
    // here.
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    EXPECT_EQ(sign(compare(*a, *b)), c.expected) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign, and a 0 must stay 0; this catches a comparison
    // that is right in one direction alone.
    EXPECT_EQ(sign(compare(*b, *a)), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(SemVerTest, RejectsMalformedVersions) {
  // Numbers with a leading zero are refused in the core and in the prerelease part, as are empty
  // identifiers, surrounding spaces and a missing or fourth component. The last entry is 2^64, one
  // above the largest number the ordering table accepts.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
                           "1.2.3-a_b", "a.b.c", "1.2.-3", " 1.2.3", "1.2.3 ", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(SemVer::parse(text)) << '"' << text << '"';
  }
  auto v = SemVer::parse("1.2.3-rc.1+exp.sha");
  ASSERT_TRUE(v);
  // The text must survive a round trip, including the build part that comparison ignores.
  EXPECT_EQ(v->to_string(), "1.2.3-rc.1+exp.sha");
}

TEST(ManifestTest, PicksThePackageForThisPlatform) {
  struct Case {
    const char* name;
    const char* json;
    const char* url;
  };
  // For platform "linux-x86_64" and bundle type "bin", the key "linux-x86_64-bin" wins over plain
  // "linux-x86_64", even when it comes second in the object. A key with another bundle type, such
  // as "-deb", is passed over in favour of the plain one.
  const Case cases[] = {
      {"top level", R"({"version":"0.1.3","url":"https://x/top","signature":"s"})", "https://x/top"},
      {"platform key",
       R"({"version":"0.1.3","platforms":{"darwin-aarch64":{"url":"https://x/mac","signature":"s"},
           "linux-x86_64":{"url":"https://x/linux","signature":"s"}}})",
       "https://x/linux"},
      {"bundle type preferred",
       R"({"version":"0.1.3","platforms":{"linux-x86_64":{"url":"https://x/plain","signature":"s"},
           "linux-x86_64-bin":{"url":"https://x/bin","signature":"s"}}})",
       "https://x/bin"},
      {"other bundle type ignored",
       R"({"version":"0.1.3","platforms":{"linux-x86_64-deb":{"url":"https://x/deb","signature":"s"},
           "linux-x86_64":{"url":"https://x/plain","signature":"s"}}})",
       "https://x/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Release r = parse_manifest(c.json, "linux-x86_64", "bin");
    EXPECT_EQ(r.url, c.url);
    EXPECT_EQ(r.signature, "s");
    EXPECT_EQ(r.version, "0.1.3");
  }
}

TEST(ManifestTest, ReadsOptionalFields) {
  Release r = parse_manifest(
      R"({"version":"0.2.0-beta.1","notes":"Faster start","pub_date":"2026-12-01T10:20:30Z","url":"https://x/u","signature":"s"})",
      "linux-x86_64", "bin");
  // value_or turns a missing field into a failed comparison instead of a read from an empty
  // optional.
  EXPECT_EQ(r.notes.value_or(""), "Faster start");
  EXPECT_EQ(r.pub_date.value_or(""), "2026-12-01T10:20:30Z");
  // "beta.1" is split at the dot into two identifiers, "beta" and "1".
  EXPECT_EQ(r.semver.prerelease.size(), 2u);

  Release bare =
      parse_manifest(R"({"version":"0.2.0","notes":null,"url":"https://x/u","signature":"s"})", "linux-x86_64", "bin");
  // An explicit null for notes and an absent pub_date must both come out as an empty optional.
  EXPECT_FALSE(bare.notes);
  EXPECT_FALSE(bare.pub_date);
}

TEST(ManifestTest, RejectsUnusableManifests) {
  struct Case {
    const char* json;
    const char* cause;
  };
  // Each cause is a fragment of the expected message, so the row proves which check refused the
  // manifest. The last two rows have everything required: a malformed optional field is enough to
  // reject the whole manifest.
  const Case cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "not a JSON object"},
      {R"({"url":"https://x","signature":"s"})", "no 'version'"},
      {R"({"version":"latest","url":"https://x","signature":"s"})", "not a semantic version"},
      {R"({"version":"0.1.3","platforms":{"darwin-aarch64":{"url":"https://x","signature":"s"}}})",
       "no entry for platform 'linux-x86_64'"},
      {R"({"version":"0.1.3"})", "neither 'url' nor 'platforms'"},
      {R"({"version":"0.1.3","url":"https://x"})", "no 'signature'"},
      {R"({"version":"0.1.3","platforms":{"linux-x86_64":{"url":"https://x"}}})", "no 'signature'"},
      {R"({"version":"0.1.3","platforms":{"linux-x86_64":"https://x"}})", "not an object"},
      {R"({"version":"0.1.3","notes":5,"url":"https://x","signature":"s"})", "'notes' is not text"},
      {R"({"version":"0.1.3","pub_date":"yesterday","url":"https://x","signature":"s"})", "not an RFC 3339"},
  };
  for (const auto& c : cases) {
    try {
      parse_manifest(c.json, "linux-x86_64", "bin");
      // Reached when nothing was thrown. ADD_FAILURE records the failure and lets the remaining
      // rows run; an exception of an unrelated type would not be caught below and would end the
      // test.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const UpdateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
  }
}

TEST(ManifestTest, FormatsThePublicationDate) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: rejected
  };
  // The clock time is kept in its own offset and not converted to UTC: 10:20:30 at +03:00 stays
  // 10:20:30. Trailing zeros of the fraction go, so ".500" becomes ".5", and a missing fraction
  // becomes ".0". February 29 passes for 2024, a leap year, and fails for 2026.
  const Case cases[] = {
      {"2026-12-01T10:20:30Z", "2026-12-01 10:20:30.0 +00:00:00"},
      {"2026-12-01T08:05:09.500Z", "2026-12-01 08:05:09.5 +00:00:00"},
      {"2026-12-01T10:20:30.123456789+03:00", "2026-12-01 10:20:30.123456789 +03:00:00"},
      {"2026-12-01t10:20:30-05:30", "2026-12-01 10:20:30.0 -05:30:00"},
      {"2024-02-29T00:00:00-00:00", "2024-02-29 00:00:00.0 +00:00:00"},
      {"2026-02-29T00:00:00Z", nullptr},
      {"2026-13-01T00:00:00Z", nullptr},
      {"2026-12-01T24:00:00Z", nullptr},
      {"2026-12-01T10:20:30", nullptr},
      {"2026-12-01", nullptr},
      {"2026-12-01T10:20:30.Z", nullptr},
      {"2026-12-01T10:20:30Z trailing", nullptr},
  };
  for (const auto& c : cases) {
    auto got = format_pub_date(c.in);
    if (c.out) {
      EXPECT_EQ(got.value_or("<rejected>"), c.out) << c.in;
    } else {
      // The message is evaluated only when the expectation fails, which is when got holds a value,
      // so the dereference is valid there.
      EXPECT_FALSE(got) << c.in << " -> " << *got;
    }
  }
}

}  // namespace
