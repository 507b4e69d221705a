/*
 * Tests the growing octet buffer that encoded values are written into: how far it grows, that it
 * copies and appends without losing octets, and how it takes over another buffer's storage.
 * Refused insertions must leave the earlier content as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack/encoding/BACnetStackMemoryBuffer.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

TEST(MemoryBuffer, GrowsByHalfUpToItsLimit) {
  BACnetStackMemoryBuffer buffer;
  ASSERT_TRUE(buffer.Insert(std::vector<uint8_t>(10)));
  EXPECT_FALSE(buffer.Insert(Hex("01"), /*allowGrowth=*/false));
  // The buffer is full at 10, so it grows by half to 15 to take the eleventh octet.
  ASSERT_TRUE(buffer.Insert(Hex("01")));
  EXPECT_EQ(buffer.GetCapacity(), 15u);
  ASSERT_TRUE(buffer.Insert(std::vector<uint8_t>(65000 - 11)));
  // 65000 + 536 is 65536, one more than the limit; 535 fills it exactly.
  EXPECT_FALSE(buffer.Insert(std::vector<uint8_t>(536)));
  EXPECT_TRUE(buffer.Insert(std::vector<uint8_t>(535)));
  EXPECT_EQ(buffer.GetCapacity(), 65535u);
}

TEST(MemoryBuffer, AppendsAPartOfItselfAndCopies) {
  BACnetStackMemoryBuffer buffer;
  buffer.Insert(Hex("01 02 03 04"));
  // The source lies in the storage that has to grow from four octets to six, so those octets must
  // still be readable when they are appended.
  ASSERT_TRUE(buffer.Insert(buffer.GetOctets().subspan(1, 2)));
  const BACnetStackMemoryBuffer copy = buffer;
  buffer.Resize(2);
  EXPECT_EQ(ToHex(copy.GetOctets()), "01 02 03 04 02 03");
  EXPECT_EQ(ToHex(buffer.GetOctets()), "01 02");
}

TEST(MemoryBuffer, RetriesAValueThatUnderstatesItsSize) {
  struct Understated : BACnetPrimitiveOctSTRING {
    // Claims less than the encoding needs: 98 octets and a two-octet header make 100. The capacity
    // of 160 expected below is this 10 doubled four times.
    size_t GetMinimumMemoryCount() const override { return 10; }
  } value;
  BACnetStackMemoryBuffer buffer;
  EXPECT_FALSE(buffer.Insert(value));
  value.SetValue(std::vector<uint8_t>(98));
  LogCapture log;
  ASSERT_TRUE(buffer.Insert(value));
  EXPECT_EQ(buffer.GetCapacity(), 160u);
  EXPECT_EQ(log.Take(), "") << "the first room was too small, which is no error";
  ASSERT_TRUE(buffer.Insert(value));
  value.SetValue(std::vector<uint8_t>(65535));
  log.Take();
  // The header would push the value alone past 65535, so the attempt fails and the length stays at
  // the 200 of the two earlier insertions.
  EXPECT_FALSE(buffer.Insert(value));
  EXPECT_EQ(buffer.GetLength(), 200u);
  // No room mends this one: the log says why, in the encoder's words, before the buffer's own.
  const std::vector<std::string> lines = log.TakeMessages();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "Error: Failed to encode the object");
}

TEST(MemoryBuffer, AdoptsStorageThatHasRoomForThePrefix) {
  for (const size_t capacity : {4, 5}) {
    BACnetStackMemoryBuffer source;
    // On an empty buffer this sets the capacity and adds no octets. Prefix and content need 2 + 3
    // = 5, so 5 lets the storage be taken over and 4 requires new storage.
    source.Resize(capacity);
    source.Insert(Hex("01 02 03"));
    const uint8_t* storage = source.GetOctets().data();
    BACnetStackMemoryBuffer buffer;
    buffer.Insert(Hex("FF"));
    ASSERT_TRUE(buffer.AdoptAndPrepend(Hex("AA BB"), source));
    EXPECT_EQ(ToHex(buffer.GetOctets()), "AA BB 01 02 03");
    EXPECT_EQ(buffer.GetOctets().data() == storage, capacity == 5);
    EXPECT_EQ(source.GetCapacity(), 0u);
  }

  BACnetStackMemoryBuffer full;
  full.Insert(std::vector<uint8_t>(65535));
  // A buffer cannot adopt itself, even with an empty prefix. The next call fails because 1 + 65535
  // exceeds the limit, and both leave the source intact.
  EXPECT_FALSE(full.AdoptAndPrepend({}, full));
  EXPECT_FALSE(BACnetStackMemoryBuffer().AdoptAndPrepend(Hex("AA"), full));
  EXPECT_EQ(full.GetLength(), 65535u);
}

}  // namespace

}  // namespace QVRBACnetStack
