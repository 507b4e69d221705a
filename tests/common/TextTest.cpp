#include "common/Text.h"

#include <gtest/gtest.h>

#include "common/Base64.h"
#include "common/Digest.h"
#include "common/Html.h"
#include "common/Ipv4Text.h"
#include "common/Json.h"
#include "common/TimeText.h"

namespace {

using namespace std::string_literals;
using TextCase = std::pair<std::string, std::string>;

TEST(Text, LogSafeTextEscapesControlCharactersAndMarksACut) {
  EXPECT_EQ(LogSafeText("a\n\x7F\xC3\xA9\0"s), "a\\x0a\\x7f\xC3\xA9\\x00");
  EXPECT_EQ(LogSafeText("abc", 3), "abc");
  EXPECT_EQ(LogSafeText("abcd", 3), "abc...");
  EXPECT_EQ(LogSafeText("ab\ncd", 3), "ab\\x0a...");
}

TEST(Text, ParseDecimalNeverWraps) {
  EXPECT_EQ(ParseDecimal("+7", 7, 7), 7U);
  for (const char* text : {"", "+", "-1", "+-1", "12x", "0x10", "1 ", "65536", "4294967296", "18446744073709551616"}) {
    EXPECT_FALSE(ParseDecimal(text, 0, 65535)) << text;
  }
}

TEST(Text, Utf8IsJudgedByShapeAlone) {
  for (const char* text : {"", "B\xC3\xBCro", "\xF0\x9F\x98\x80", "\xC0\x80", "\xED\xA0\x80"}) {
    EXPECT_TRUE(IsValidUtf8(text)) << text;
  }
  for (const char* text : {"B\xFCro", "\x80", "\xE2\x82", "\xC3z", "\xF8\x80\x80\x80\x80"}) {
    EXPECT_FALSE(IsValidUtf8(text)) << text;
  }
}

TEST(Text, WellFormedUtf8IsTheShortestFormOfAScalarValue) {
  for (const char* text : {"", "B\xC3\xBCro", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(IsWellFormedUtf8(text)) << text;
  }
  for (const char* text :
       {"B\xFCro", "\xE2\x82", "\xC0\x80", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(IsWellFormedUtf8(text)) << text;
  }
}

TEST(Json, AnyOctetsMakeAValidLiteral) {
  const TextCase cases[] = {
      {"", ""},
      {"A\x01\x7F/\0"s, R"(A\u0001\u007f/\u0000)"},
      {"\t\n\r\"\\", R"(\t\n\r\"\\)"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xC3\"", R"(\ufffd\")"},
      {"\xE2\x82", R"(\ufffd\ufffd)"},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(JsonString(text), '"' + literal + '"');
}

TEST(Json, CommasStandOnlyBetweenItems) {
  std::string elements;
  std::string members;
  JsonAppend(JsonAppend(elements, "1"), JsonBool(true));
  JsonAppendField(JsonAppendField(members, "a\"", JsonArray(elements)), "b", JsonObject(""));
  EXPECT_EQ(JsonObject(members), R"({"a\"":[1,true],"b":{}})");
}

TEST(Html, TextCannotLeaveItsAttributeOrElement) {
  EXPECT_EQ(AreaStateHtml("\">", "a<b & 'c'"),
            "<p class=\"hide\" data-area-state data-tone=\"&quot;&gt;\">a&lt;b &amp; 'c'</p>\n");
}

TEST(TimeText, DatesAndDurations) {
  EXPECT_EQ(DateTimeText(1796166432, true), "2026-Dec-01 23:07:12 UTC");
  EXPECT_EQ(DateTimeText(0, false), "1970-Jan-01 00:00 UTC");
  EXPECT_EQ(DateTimeText(INT64_MAX, true), "?");
  EXPECT_EQ(UptimeText(59), "0m 59s");
  EXPECT_EQ(UptimeText(3600), "1h 0m 0s");
  EXPECT_EQ(UptimeText(86461), "1d 0h 1m 1s");
}

TEST(Base64, OnlyProperlyPaddedTextIsDecoded) {
  const TextCase cases[] = {
      {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9vYmFy", "foobar"}, {"AP+/", "\0\xFF\xBF"s},
      {"====", ""},  {"Z===", ""},   {"Zg=a", ""},           {"Zg==Zg==", ""},
      {"Zm9", ""},   {"Zm 9", ""},
  };
  for (const auto& [text, octets] : cases) EXPECT_EQ(Base64Decode(text), octets) << text;
  EXPECT_EQ(Base64Decode(std::string(4096, 'A')).size(), 3072U);
  EXPECT_EQ(Base64Decode(std::string(4100, 'A')), "");
}

TEST(Digest, OnlyTheSameSecretIsEqual) {
  EXPECT_TRUE(DigestEquals({}, ""));
  EXPECT_TRUE(DigestEquals("secret", "secret"));
  EXPECT_FALSE(DigestEquals("secret", "Secret"));
  EXPECT_FALSE(DigestEquals("secret", "secret\0"s));
}

TEST(Ipv4Text, NamesDoNotPassForAddresses) {
  EXPECT_TRUE(IsDottedQuadIpv4("010.001.000.255"));
  for (const char* text : {"256.1.1.1", "1.1.1", "1.1.1.1.", "1.1.1.1.1", "1..1.1", "0001.1.1.1", "+1.1.1.1"}) {
    EXPECT_FALSE(IsDottedQuadIpv4(text)) << text;
  }
  EXPECT_TRUE(IsLoopbackIpv4("127.9.9.9"));
  EXPECT_FALSE(IsLoopbackIpv4("127.0.0.1.example"));
  EXPECT_FALSE(IsLoopbackIpv4("12.7.0.1"));
}

}  // namespace
