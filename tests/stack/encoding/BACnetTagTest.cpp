/*
 * Checks BACnet tag headers in both directions: fields become octets through EncodeTag, and Decode
 * returns the number of octets it used, or 0 on refusal. A refused decode leaves the tag invalid.
 * The log counts as part of the result, because a header cut short is refused silently and an
 * undefined one with a message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/BACnetTag.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::string EncodeTag(const BACnetTag& tag) {
  std::vector<uint8_t> output(tag.GetEncodedLength());
  EXPECT_EQ(tag.Encode(output), output.size());
  return ToHex(output);
}

TEST(BACnetTag, CodesEveryFormAndRefusesEveryTruncationSilently) {
  // The rows sit at the edges of the header forms. Tag numbers up to 14 fit the first octet, and
  // 15 needs a second. Lengths up to 4 fit the low three bits, 5 to 253 take one more octet, 254
  // to 65535 take FE and two, and larger ones FF and four, so 70000 becomes FF 00 01 11 70.
  const struct {
    const char* hex;
    uint8_t number;
    bool context;
    uint32_t length;
  } kCases[] = {
      {"91", 9, false, 1},
      {"3E", 3, true, 6},
      {"EF", 14, true, 7},
      {"F9 0F", 15, true, 1},
      {"FE FE", 254, true, 6},
      {"3D 05", 3, true, 5},
      {"65 06", 6, false, 6},
      {"75 FD", 7, false, 253},
      {"75 FE 00 FE", 7, false, 254},
      {"75 FE FF FF", 7, false, 65535},
      {"75 FF 00 01 11 70", 7, false, 70000},
      {"FD 20 FF FF FF FF FF", 32, true, UINT32_MAX},
  };
  LogCapture log;
  for (const auto& [hex, number, context, length] : kCases) {
    SCOPED_TRACE(hex);
    EXPECT_EQ(EncodeTag(BACnetTag(number, context, length)), hex);
    const auto octets = Hex(hex);
    BACnetTag tag;
    EXPECT_EQ(tag.Decode(octets), octets.size());
    EXPECT_EQ(std::tuple(tag.GetTagNumber(), tag.IsContextSpecific(), tag.GetLengthValueType()),
              std::tuple(number, context, length));
    for (size_t size = 0; size < octets.size(); ++size) {
      EXPECT_EQ(tag.Decode(Octets(octets).first(size)), 0u);
      EXPECT_FALSE(tag.IsValid());
    }
  }
  EXPECT_EQ(log.Take(), "");
}

TEST(BACnetTag, ExtendedLengthIsNeverAnOpeningOrClosingTag) {
  BACnetTag tag = BACnetTag::Opening(3);
  // With 6 in its low three bits a context tag reads as an opening tag, so a content length of 6
  // has to go into a second octet: 3D 06, not 3E.
  tag.SetContentLength(6);
  EXPECT_EQ(EncodeTag(tag), "3D 06");
  ASSERT_EQ(tag.Decode(Hex("3D FE 00 07")), 4u);
  EXPECT_FALSE(tag.IsOpeningOrClosingTag());
  EXPECT_EQ(EncodeTag(tag), "3D 07");
}

TEST(BACnetTag, RefusesUndefinedHeadersAndShortBuffers) {
  LogCapture log;
  BACnetTag tag;
  for (const auto& [hex, words] :
       {std::pair{"06", "B'110'"}, {"07", "B'111'"}, {"F9 FF", "reserved"}, {"F9 0E", "[14]"}}) {
    EXPECT_FALSE(IsNextTagOpeningTag(Hex(hex), 0));
    EXPECT_EQ(tag.Decode(Hex(hex)), 0u);
    EXPECT_THAT(log.TakeMessages(), ElementsAre(HasSubstr(words)));
  }

  tag.Set(7, false, 300);
  // The refused Set leaves 7 and 300 from the call before. 300 is 01 2C, so the header takes four
  // octets and a room of three is too small.
  EXPECT_FALSE(tag.Set(255, true, 1));
  EXPECT_EQ(EncodeTag(tag), "75 FE 01 2C");
  std::array<uint8_t, 3> output;
  EXPECT_EQ(tag.Encode(output), 0u);
  EXPECT_THAT(log.TakeMessages(), ElementsAre(HasSubstr("cannot be set"), HasSubstr("required=[4] available=[3]")));
}

TEST(BACnetTag, LogsAMismatchOnlyWhenAsked) {
  LogCapture log;
  BACnetTag tag;
  EXPECT_EQ(tag.DecodeAndCheckClosingTag(Hex("2F"), 2), 1u);
  EXPECT_EQ(tag.DecodeAndCheckOpeningTag(Hex("3E"), 2, false), 0u);
  EXPECT_THAT(log.TakeMessages(), IsEmpty());
  EXPECT_EQ(tag.DecodeAndCheckClosingTag(Hex("2E"), 2), 0u);
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: Not a closing tag with the correct tag number=[2]"));
}

}  // namespace

}  // namespace QVRBACnetStack
