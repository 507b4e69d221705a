/*
 * Checks a value that keeps the tag and contents of any primitive without interpreting them, so
 * that it can be compared, copied and encoded again octet for octet.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "support/Coding.h"

namespace QVRBACnetStack {
namespace {

TEST(UnknownValue, EncodesAsItArrived) {
  BACnetStackUnknownAPDU previous;
  for (const char* hex : {"11", "10", "21 05", "29 05", "3D 06 01 02 03 04 05 06", "3A 01 02"}) {
    BACnetStackUnknownAPDU value;
    ASSERT_TRUE(DecodeAll(value, hex));
    EXPECT_FALSE(value.IsEqual(previous)) << hex;
    previous = value;
    EXPECT_TRUE(value.IsEqual(previous));
    // Encodes the assigned copy, so tag and contents must both survive assignment.
    EXPECT_EQ(Encoded(previous), hex);
    EXPECT_EQ(Encoded(value, Hex(hex).size() - 1), "abort 4");
  }
  EXPECT_EQ(previous.GetValueString(), "[3] 0x0102");
}

TEST(UnknownValue, RefusesWhatIsNoWholePrimitive) {
  BACnetStackUnknownAPDU value;
  for (const char* hex : {"", "F9", "24 01 02 03", "3E 00 00 00 00 00 00", "65 FF 00 01 00 01 AA"}) {
    EXPECT_EQ(DecodeFailure(value, hex), "reject 0") << hex;
  }
  // No octets at all are refused before the value is touched; anything else that fails leaves it reset.
  ASSERT_TRUE(DecodeAll(value, "21 05"));
  EXPECT_EQ(DecodeFailure(value, ""), "reject 0");
  EXPECT_EQ(Encoded(value), "21 05");
  EXPECT_EQ(DecodeFailure(value, "F9"), "reject 0");
  EXPECT_FALSE(value.IsValid());
  // A lone closing tag can be decoded but not encoded.
  ASSERT_TRUE(DecodeAll(value, "3F"));
  EXPECT_EQ(Encoded(value), "abort 0");

  // The buffer takes at most 65000 octets, or fewer; 65001 are refused.
  EXPECT_FALSE(value.SetBuffer(std::vector<uint8_t>(65001)));
  ASSERT_TRUE(value.SetBuffer(Hex("01 02")));
  // The tag's length has to agree with the buffer. It says 1 for two octets here, so encoding is
  // refused until the tag says 2.
  value.SetTag({3, true, 1});
  EXPECT_EQ(Encoded(value), "abort 0");
  value.SetTag({3, true, 2});
  EXPECT_EQ(Encoded(value), "3A 01 02");
}

}  // namespace

}  // namespace QVRBACnetStack
