/*
 * Checks how args::required and args::optional turn JSON arguments into C++ values, and what they
 * refuse. The first test sends a table of JSON literals through `accepts` once per target type, so
 * a row states which of the eight types take that value. The other tests look at the converted
 * values, at the text of the error for a missing or mistyped argument, and at the line between an
 * absent optional and a wrong one. No state is shared; each test builds its own JSON.
 */
#include <gtest/gtest.h>

#include "lib/bridge/args.h"

using namespace vesmaro::bridge;
using Json = nlohmann::json;

namespace {
// Only ArgumentError counts as a refusal. Any other exception escapes and fails the test, so an
// error thrown by the JSON library itself cannot pass for a proper rejection.
template <class T>
bool accepts(const Json& args) {
  try {
    args::required<T>(args, "cmd", "x");
    return true;
  } catch (const ArgumentError&) {
    return false;
  }
}
}  // namespace

TEST(Args, RequiredTypesAreExact) {
  struct Case {
    const char* json;
    // Numbers are judged by value, not by spelling: 3.0 is an integer, 3.5 is not, and 1e300 is a
    // number outside the int64_t range. Byte lists apply this per element, so 17.0 fits while 256,
    // -1 and 1.5 do not. An empty list satisfies both list types, as it has no element to
    // contradict either.
    bool string, boolean, integer, number, object, bytes, strings, string_map;
  };
  // args are {"x": <json>}
  const Case cases[] = {
      {R"("a")", true, false, false, false, false, false, false, false},
      {R"("")", true, false, false, false, false, false, false, false},
      {R"(true)", false, true, false, false, false, false, false, false},
      {R"(3)", false, false, true, true, false, false, false, false},
      {R"(3.0)", false, false, true, true, false, false, false, false},
      {R"(3.5)", false, false, false, true, false, false, false, false},
      {R"(-7)", false, false, true, true, false, false, false, false},
      {R"(1e300)", false, false, false, true, false, false, false, false},
      {R"({})", false, false, false, false, true, false, false, true},
      {R"({"k":"v"})", false, false, false, false, true, false, false, true},
      {R"({"k":1})", false, false, false, false, true, false, false, false},
      {R"([])", false, false, false, false, false, true, true, false},
      {R"([0,255,17.0])", false, false, false, false, false, true, false, false},
      {R"([256])", false, false, false, false, false, false, false, false},
      {R"([-1])", false, false, false, false, false, false, false, false},
      {R"([1.5])", false, false, false, false, false, false, false, false},
      {R"(["1"])", false, false, false, false, false, false, true, false},
      {R"(null)", false, false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    Json args = {{"x", Json::parse(c.json)}};
    EXPECT_EQ(accepts<std::string>(args), c.string) << c.json;
    EXPECT_EQ(accepts<bool>(args), c.boolean) << c.json;
    EXPECT_EQ(accepts<std::int64_t>(args), c.integer) << c.json;
    EXPECT_EQ(accepts<double>(args), c.number) << c.json;
    EXPECT_EQ(accepts<Json::object_t>(args), c.object) << c.json;
    EXPECT_EQ(accepts<std::vector<std::uint8_t>>(args), c.bytes) << c.json;
    EXPECT_EQ(accepts<std::vector<std::string>>(args), c.strings) << c.json;
    // The extra parentheses keep the comma between the map's template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((accepts<std::map<std::string, std::string>>(args)), c.string_map) << c.json;
  }
}

TEST(Args, ValuesAreRead) {
  Json args = Json::parse(R"({"name":"a.txt","bytes":[1,2,255],"fields":{"k":"v"},"n":42.0,"flag":false})");
  EXPECT_EQ(args::required<std::string>(args, "c", "name"), "a.txt");
  EXPECT_EQ(args::required<std::vector<std::uint8_t>>(args, "c", "bytes"), (std::vector<std::uint8_t>{1, 2, 255}));
  EXPECT_EQ((args::required<std::map<std::string, std::string>>(args, "c", "fields")),
            (std::map<std::string, std::string>{{"k", "v"}}));
  // The parser stores 42.0 as floating point, yet it must read back as the integer 42.
  EXPECT_EQ(args::required<std::int64_t>(args, "c", "n"), 42);
  EXPECT_FALSE(args::required<bool>(args, "c", "flag"));
}

TEST(Args, MissingAndMistypedMessagesNameKeyAndCommand) {
  struct Case {
    const char* args;
    const char* expect;
  };
  const Case cases[] = {
      {R"({})", "missing"},
      {R"({"fileName":null})", "missing"},
      {R"({"fileName":5})", "got a number"},
      {R"({"fileName":[]})", "got a list"},
  };
  for (const auto& c : cases) {
    try {
      args::required<std::string>(Json::parse(c.args), "upload_presigned_post", "fileName");
      // The checks sit in the catch block, so without this line an accepted value would pass
      // unnoticed.
      ADD_FAILURE() << c.args << " was accepted";
    } catch (const ArgumentError& e) {
      std::string text = e.what();
      EXPECT_NE(text.find("`fileName`"), std::string::npos) << text;
      EXPECT_NE(text.find("upload_presigned_post"), std::string::npos) << text;
      EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    }
  }
}

TEST(Args, OptionalTreatsMissingAndNullAsAbsentButRejectsWrongTypes) {
  EXPECT_FALSE(args::optional<std::string>(Json::object(), "c", "x"));
  // The JSON library reads a braced list of pairs that start with strings as an object, so this is
  // {"x": null}.
  EXPECT_FALSE(args::optional<std::string>(Json{{"x", nullptr}}, "c", "x"));
  EXPECT_EQ(args::optional<std::string>(Json{{"x", "v"}}, "c", "x"), "v");
  EXPECT_THROW(args::optional<std::string>(Json{{"x", 1}}, "c", "x"), ArgumentError);
}
