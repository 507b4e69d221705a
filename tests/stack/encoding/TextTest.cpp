/*
 * Checks the conversions between text and octets: dates, times, octet and bit strings, and the
 * repair of malformed UTF-8. Dates and times share one helper, as their parsers have the same
 * signature and fill four octets. The remaining tests call the converters directly and also look
 * at what a refused call leaves in its output.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/text/BACnetStackCommon.h"
#include "stack/encoding/text/Utf8.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using namespace BACnetStackCommon;
using testing::HasSubstr;

// Each case is a text, and either its four octets or words of its refusal.
void ExpectFourOctets(decltype(StringToDate) parse, std::initializer_list<std::pair<const char*, const char*>> cases) {
  LogCapture log;
  for (const auto& [text, expected] : cases) {
    std::array<uint8_t, 4> octets{};
    const bool parsed = parse(text, octets[0], octets[1], octets[2], octets[3]);
    // The closing dot tells a silent refusal from a logged one: "refused." matches only if nothing
    // was logged in between.
    EXPECT_THAT(parsed ? ToHex(octets) : "refused" + log.Take() + ".", HasSubstr(expected)) << text;
  }
}

TEST(Text, Dates) {
  // The year is stored less 1900, so 2024 becomes 7C and 2154 becomes FE. 2155 would give 255,
  // which stands for an unspecified year and is written as 0255.
  ExpectFourOctets(StringToDate, {{"2024-05-17 (5)", "7C 05 11 05"},
                                  {"0255-255-255 (255)", "FF FF FF FF"},
                                  {"2154-14-34 (7)", "FE 0E 22 07"},
                                  {"2155-1-1 (1)", "Year is out of range"},
                                  {"1899-1-1 (1)", "Year is out of range"},
                                  {"24-1-1 (1)", "Year field is malformed"},
                                  {"2024-15-1 (1)", "Month field"},
                                  {"2024-1--1 (1)", "Day field"},
                                  {"2024-1-1 (257)", "Weekday field"},
                                  {"2024-1-1", "day/weekday separator"},
                                  {"2024-1-1 ", "opening parenthesis"},
                                  {"2024-1-1 (1", "closing parenthesis"},
                                  {"2024-1-1 (1) ", "trailing"},
                                  {"2024-May-1 (1)", "refused."}});
}

TEST(Text, Times) {
  // The last field is a count of hundredths and not a decimal fraction, so .5 gives 05 and not 50.
  ExpectFourOctets(StringToTime, {{"23:59:59.99", "17 3B 3B 63"},
                                  {"255:0:0.5", "FF 00 00 05"},
                                  {"24:00:00.00", "Hour field"},
                                  {"0:60:0.0", "Minute field"},
                                  {"0:0:0:0.0", "Second field"},
                                  {"12:00:00.", "Hundredths field"},
                                  {"12:00:00", "second/hundredths separator"},
                                  {"12:00 pm", "refused."}});
}

TEST(Text, OctetAndBitStrings) {
  std::array<uint8_t, 2> octets{};
  // Starts away from zero, so that the check below proves that an empty string sets the count.
  size_t count = 9;
  EXPECT_TRUE(StringToOctstring("x", octets, count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(StringToOctstring("x0AfF", octets, count));
  // In turn: no text, no x, an odd number of digits, a digit that is not hex, and three octets for
  // room of two.
  for (const char* text : {"", "0a", "xABc", "x010G", "x010203"})
    EXPECT_FALSE(StringToOctstring(text, octets, count)) << text;
  std::string printed;
  // Still prints the octets of the last success, so the refused calls, even "x010G" with its valid
  // start, have written nothing.
  EXPECT_TRUE(OctstringToString(octets, printed));
  EXPECT_EQ(printed, "x0aff");

  // 70000 needs three octets and there is room for two; 0 reports that it does not fit.
  EXPECT_EQ(ConvertUIntToByteArray(70000, octets), 0u);
  EXPECT_EQ(ConvertUIntToByteArray(256, octets), 2u);
  EXPECT_EQ(ToHex(octets), "01 00");

  std::vector<bool> bits;
  // The last argument is the highest number of bits allowed, which "b10110" exceeds by one.
  EXPECT_TRUE(StringToBitstring("b1011", bits, 4));
  for (const char* text : {"", "1", "b", "b102", "b10110"}) EXPECT_FALSE(StringToBitstring(text, bits, 4)) << text;
  EXPECT_EQ(bits, (std::vector{true, false, true, true}));
}

TEST(Text, EachMalformedUtf8SequenceBecomesOneReplacement) {
  // An overlong form, a surrogate or a value past U+10FFFF is replaced as one sequence. F8 cannot
  // begin a sequence, so it and the four octets after it are replaced one by one. A sequence
  // broken off by 41 costs one replacement and keeps the 41.
  const std::pair<const char*, const char*> kCases[] = {
      {"", ""},
      {"41 C3 A9 E2 82 AC F4 8F BF BF", "41 C3 A9 E2 82 AC F4 8F BF BF"},
      {"EF BF BD", "EF BF BD"},
      {"ED 9F BF EE 80 80", "ED 9F BF EE 80 80"},
      {"C0 AF", "EF BF BD"},
      {"E0 80 80", "EF BF BD"},
      {"F0 8F BF BF", "EF BF BD"},
      {"ED A0 80", "EF BF BD"},
      {"ED BF BF", "EF BF BD"},
      {"F8 88 80 80 80", "EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD"},
      {"F4 90 80 80", "EF BF BD"},
      {"E2 82 41", "EF BF BD 41"},
      {"41 F0 9F", "41 EF BF BD"},
      {"80 FF", "EF BF BD EF BF BD"}};
  for (const auto& [input, expected] : kCases) {
    EXPECT_EQ(ToHex(AsOctets(SanitizeUtf8(AsText(Hex(input))))), expected);
    // Text counts as well formed exactly when sanitizing leaves it unchanged.
    EXPECT_EQ(IsWellFormedUtf8(AsText(Hex(input))), std::string_view(input) == expected) << input;
  }
}

}  // namespace

}  // namespace QVRBACnetStack
