/*
 * Checks ParseJsonObject by what it returns: the scalar members of one object as text, or nothing
 * when the input is malformed, too deep or too large.
 */
#include "hub/update/JsonReader.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonReader, KeepsTheTopLevelScalarsAsText) {
  const auto members = ParseJsonObject(
      "\xEF\xBB\xBF \t"
      R"({"twice":1, "twice" : "second", "number":-01.50e+3, "none":null, "yes":true,
          "nested":{"yes":false,"list":[1,{},[]]}, "list":["x"],
          "text":"\"\\\/\b\f\n\r\t\u0000\u00e9\u20AC\ud83d\ude00"})"
      "\r\n");
  using namespace std::string_literals;
  // The later "twice" wins, the number stays as written, and nested values are left out, so the
  // inner "yes" changes nothing. The suffix s keeps the text whole past its zero byte.
  const JsonMembers expected{{"twice", "second"},
                             {"number", "-01.50e+3"},
                             {"none", "null"},
                             {"yes", "true"},
                             {"text", "\"\\/\b\f\n\r\t\0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"s}};
  EXPECT_EQ(members, expected);
}

TEST(JsonReader, RefusesWhatIsNotOneObject) {
  for (const char* text :
       {"", " ", "[]", "1", "{", "{}{}", "{,}", R"({"a":1,})", R"({"a"})", R"({a:1})", R"({"a":"\)", R"({"a":"\u12)"}) {
    EXPECT_FALSE(ParseJsonObject(text)) << text;
  }
  // Each is put in as a member's value. The tab is a raw one inside a string, and the last three
  // are surrogates without their partner.
  for (const std::string value :
       {"", "-", "-.5", "+1", "nul", "True", "truer", "[1,]", "[1 2]", R"({"b" 1})", "\"\t\"", R"("\x")", R"("\u00g0")",
        R"("\u-001")", R"("\ud83d")", R"("\ud83d\u0041")", R"("\ude00")"}) {
    EXPECT_FALSE(ParseJsonObject(R"({"a":)" + value + "}")) << value;
  }
}

TEST(JsonReader, BoundsDepthAndSize) {
  const auto nested = [](size_t depth, const char* innermost) {
    return ParseJsonObject(R"({"a":)" + std::string(depth, '[') + innermost + std::string(depth, ']') + "}");
  };
  // A value may lie within 64 arrays: the 65th array still does, but a 1 inside it does not.
  EXPECT_TRUE(nested(64, "1"));
  EXPECT_TRUE(nested(65, ""));
  EXPECT_FALSE(nested(65, "1"));
  EXPECT_FALSE(nested(100000, ""));
  // 262144 bytes in all, the largest input accepted.
  EXPECT_TRUE(ParseJsonObject("{}" + std::string(262142, ' ')));
  EXPECT_FALSE(ParseJsonObject("{}" + std::string(262143, ' ')));
}

}  // namespace
