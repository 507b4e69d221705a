/*
 * Checks the helpers that answer array properties, step through sequence numbers and report who
 * commanded an object and when. Array and history reads run through Answered, which gives the
 * encoded value or the error as text. The history tests first record commands in priority slots
 * and then read them back, passing the priority in control with each read; 0 means that no slot is
 * in control.
 */
#include <gtest/gtest.h>

#include <set>

#include "stack/objects/BACnetStackCommandHistory.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "support/Coding.h"
#include "support/LogCapture.h"
#include "support/PropertyReads.h"

namespace QVRBACnetStack {
namespace {

using namespace BACnetStackObjectHelpers;

std::string ReadNumbers(const std::set<uint32_t>& numbers, std::optional<uint32_t> index) {
  return Answered(PropertyId::shedLevels, index,
                  [&](const PropertyRead& read) { return GetArrayPropertyAs<BACnetPrimitiveUINT>(read, numbers); });
}

// Index 0 gives the size and elements count from 1, so 3 is the last of three and 4 is an invalid
// index.
TEST(ArrayRule, ReadsTheSizeOneElementOrAll) {
  EXPECT_EQ(ReadNumbers({5, 6, 7}, {}), "21 05 21 06 21 07");
  EXPECT_EQ(ReadNumbers({5, 6, 7}, 0), "21 03");
  EXPECT_EQ(ReadNumbers({5, 6, 7}, 3), "21 07");
  EXPECT_EQ(ReadNumbers({5, 6, 7}, 4), "error 2/42");
  EXPECT_EQ(ReadNumbers({}, {}), "");
  EXPECT_EQ(ReadNumbers({}, 0), "21 00");
  EXPECT_EQ(ReadNumbers({}, 1), "error 2/42");
}

TEST(ArrayRule, AnElementThatCannotBeMadeLeavesNoHalfArray) {
  LogCapture log;
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  // Here position counts from 0, so two elements are already made when the third comes back null.
  // The read must drop them and answer abort 9, out-of-resources.
  const auto failsAtTheThird = [](size_t position) {
    return position < 2 ? TryMake<BACnetPrimitiveUINT>(1u) : nullptr;
  };
  EXPECT_TRUE(ReadArray({PropertyId::shedLevels, {}, value, error}, 3, failsAtTheThird).IsFailed());
  EXPECT_EQ(Outcome(error), "abort 9");
  EXPECT_EQ(value.GetSize(), 0u);
}

TEST(SequenceNumbers, WrapAroundWithoutZero) {
  // Zero is skipped, so 4294967295 is followed by 1 and two steps end at 2. Taking 4294967295
  // steps is one full round.
  EXPECT_EQ(AdvanceSequenceNumber(4294967295, 2), 2u);
  EXPECT_EQ(AdvanceSequenceNumber(4294967295, 4294967295), 4294967295u);
  // 4294967290 to 4294967295 have offsets 0 to 5, and 1, 2 and 3 have 6, 7 and 8. A count of 8
  // ends at offset 7, which leaves 3 outside.
  EXPECT_EQ(GetSequenceNumberOffset(4294967290, 3, 20), 8u);
  EXPECT_EQ(GetSequenceNumberOffset(4294967290, 3, 8), std::nullopt);
  EXPECT_EQ(GetSequenceNumberOffset(4294967290, 0, 20), std::nullopt);
  EXPECT_EQ(OldestSequenceNumber(10, 3), 8u);
  // The five numbers up to 2 are 4294967293, 4294967294, 4294967295, 1 and 2. With a count of 0
  // the answer is the number that comes next.
  EXPECT_EQ(OldestSequenceNumber(2, 5), 4294967293u);
  EXPECT_EQ(OldestSequenceNumber(4294967295, 0), 1u);
  EXPECT_EQ(OldestSequenceNumber(0, 0), 1u);
}

class CommandHistoryTest : public testing::Test {
 protected:
  static BACnetValueSource At(uint8_t mac) {
    BACnetValueSource source;
    source.SetAddress({0, Octets(&mac, 1)});
    return source;
  }

  void Command(uint8_t priority, const BACnetValueSource& source, uint16_t sequenceNumber) {
    const BACnetTimeStamp time = BACnetTimeStamp::FromSequenceNumber(sequenceNumber);
    ASSERT_TRUE(history.RecordSlotValue(priority, &source, &time));
  }

  std::string Read(PropertyId property, uint8_t currentPriority, std::optional<uint32_t> index = {}) const {
    return Answered(property, index, [&](const PropertyRead& read) {
      return GetCommandHistoryProperty(read, history, currentPriority);
    });
  }

  BACnetStackCommandHistory history;
};

TEST_F(CommandHistoryTest, ShowsTheCommandInControlAndUnknownsElsewhere) {
  // Context tag 2 encloses a date and a time with every octet FF, which means unspecified.
  const std::string unspecified = "2E A4 FF FF FF FF B4 FF FF FF FF 2F";
  EXPECT_EQ(Read(PropertyId::lastCommandTime, 0), unspecified);
  Command(8, At(1), 100);
  Command(12, At(2), 101);

  EXPECT_EQ(Read(PropertyId::lastCommandTime, 8), "19 64");
  // With no priority in control, the answer is 101 from slot 12. Once that slot is cleared below,
  // it is 100 from slot 8.
  EXPECT_EQ(Read(PropertyId::lastCommandTime, 0), "19 65");
  EXPECT_EQ(Read(PropertyId::commandTimeArray, 0, 12), "19 65");
  EXPECT_EQ(Read(PropertyId::commandTimeArray, 0, 1), unspecified);
  EXPECT_EQ(Read(PropertyId::valueSource, 8), Encoded(At(1)));
  EXPECT_EQ(Read(PropertyId::valueSource, 0), "08");
  EXPECT_EQ(Read(PropertyId::valueSourceArray, 0, 0), "21 10");
  EXPECT_EQ(Read(PropertyId::presentValue, 8), "declined");

  history.ClearSlot(12);
  EXPECT_EQ(Read(PropertyId::lastCommandTime, 0), "19 64");
  // Slots run from 1 to 16, so 0 and 17 are refused.
  EXPECT_FALSE(history.RecordSlotValue(0, nullptr, nullptr));
  EXPECT_FALSE(history.RecordSlotRelinquish(17, nullptr, nullptr));
}

TEST_F(CommandHistoryTest, OnlyTheSourceOfTheStandingCommandMayReplaceIt) {
  const BACnetValueSource first = At(1);
  const BACnetValueSource second = At(2);
  Command(8, first, 100);
  EXPECT_FALSE(history.SetSlotValueSource(8, second, At(3)));
  EXPECT_TRUE(history.SetSlotValueSource(8, first, At(3)));
  EXPECT_EQ(Read(PropertyId::valueSource, 8), Encoded(At(3)));

  // The slot now names second as its source, but a relinquished slot has no standing command, so
  // not even second may replace it.
  history.RecordSlotRelinquish(8, &second, nullptr);
  EXPECT_EQ(Read(PropertyId::valueSourceArray, 0, 8), Encoded(second));
  EXPECT_FALSE(history.SetSlotValueSource(8, first, At(3)));
  EXPECT_FALSE(history.SetSlotValueSource(8, second, At(3)));

  // A source of none matches nobody, not even another none.
  BACnetValueSource nobody;
  nobody.SetNone();
  Command(9, nobody, 101);
  EXPECT_FALSE(history.SetSlotValueSource(9, nobody, At(3)));
}

}  // namespace
}  // namespace QVRBACnetStack
