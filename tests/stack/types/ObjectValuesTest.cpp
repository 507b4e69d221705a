// The values of Command, Channel, Timer, Staging and Schedule objects.

#include <gmock/gmock.h>

#include "stack/types/control/BACnetActionList.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetStageLimitValue.h"
#include "stack/types/control/BACnetTimerStateChangeValue.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "stack/types/time/BACnetWeekNDay.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(ActionList, HoldsCommandsWithValuesOfAnyType) {
  // The value in field 4 may hold several primitives, here a REAL and a boolean. The second case
  // uses the optional fields as well, with the highest priority number, 16.
  ExpectRoundTrips<BACnetActionCommand>({"1C 00 40 00 01 29 55 4E 44 41 AC 00 00 11 4F 79 00 89 01",
                                         "0C 02 00 00 07 1C 00 40 00 01 29 55 39 01 4E 00 4F 59 10 69 05 79 01 89 00"});
  // The optional device must really be of type device, so type 0 in its place is refused.
  // Priorities 0 and 17 fail on either side of the range.
  ExpectRefusals<BACnetActionCommand>({
      {"0C 00 00 00 07 1C 00 40 00 01 29 55 4E 00 4F 79 00 89 01", "reject 0", "is not Device"},
      {"1C 00 40 00 01 29 55 4E 00 4F 59 00 79 00 89 01", "reject 6"},
      {"1C 00 40 00 01 29 55 4E 00 4F 59 11 79 00 89 01", "reject 6"},
  });
  ExpectRoundTrips<BACnetActionList>({"0E 0F", "0E 1C 00 40 00 01 29 55 4E 00 4F 79 00 89 01 0F"});
  EXPECT_EQ(Encoded(BACnetActionList()), "0E 0F");
}

TEST(ChannelValue, IsAnyPrimitiveOrALightingOrColorValue) {
  // A plain primitive keeps its application tag, while context tags 0, 1 and 2 bracket the
  // lighting command, the colour coordinates (0.5 and 0.25 here) and the colour command.
  ExpectRoundTrips<BACnetChannelValue>(
      {"00", "44 41 AC 00 00", "0E 09 0A 0F", "1E 44 3F 00 00 00 44 3E 80 00 00 1F", "2E 09 06 2F"});
  ExpectRefusals<BACnetChannelValue>(
      {{"3E 3F", "reject 4", "context tag=[3]"}, {"D1 00", "reject 4", "primitive tag=[13]"}, {"F9", "reject 0"}});

  BACnetChannelValue value;
  EXPECT_TRUE(value.SetLightingCommand(Decoded<BACnetLightingCommand>("09 0A")));
  EXPECT_EQ(Encoded(value), "0E 09 0A 0F");
  // The setter returns true even for an empty command, and only IsValid shows that the value
  // cannot be used. Callers have to ask it too.
  EXPECT_TRUE(value.SetLightingCommand(BACnetLightingCommand()));
  EXPECT_FALSE(value.IsValid());
}

// Turns both outcomes into one string, so that a refusal can stand in the same column as an
// encoding.
std::string Coerced(const BACnetAbstractSyntaxType& source, Datatype target) {
  BACnetAbstractSyntaxType result;
  return BACnetChannelValue::CoerceToDatatype(source, target, result) ? Encoded(result) : "refused";
}

TEST(ChannelValue, CoercesWithinTheRangeOfTheTarget) {
  using enum Datatype;
  // Fractions are cut toward zero, so 3.7 gives 3 and -3.7 gives -3, yet -0.5 is refused for an
  // unsigned target and does not become 0. The ceiling depends on the source as well as the
  // target: 3000000000 becomes an enumerated from an unsigned, but a REAL of 2147483008 does not.
  // Null stays Null for a REAL target, and dateTime or null as the target returns the unsigned
  // number unchanged.
  const std::tuple<const char*, Datatype, const char*> cases[] = {
      {"44 40 6C CC CD", unsignedInteger, "21 03"},    // 3.7
      {"44 C0 6C CC CD", signedInteger, "31 FD"},      // -3.7
      {"44 BF 00 00 00", unsignedInteger, "refused"},  // -0.5
      {"44 4E FF FF FA", signedInteger, "34 7F FF FD 00"},
      {"44 4E FF FF FB", signedInteger, "refused"},  // the next REAL, 2147483008
      {"44 4E FF FF FB", enumerated, "refused"},
      {"44 00 00 00 00", boolean, "10"},
      {"44 7F C0 00 00", boolean, "refused"},     // NaN
      {"44 7F 80 00 00", doubleReal, "refused"},  // infinity
      {"44 7F 7F FF FF", doubleReal, "55 08 47 EF FF FF E0 00 00 00"},
      {"55 08 48 07 82 87 F4 9C 4A 1D", real, "refused"},  // 1e39
      {"55 08 3F F8 00 00 00 00 00 00", real, "44 3F C0 00 00"},
      {"24 B2 D0 5E 00", signedInteger, "refused"},  // 3000000000
      {"24 B2 D0 5E 00", doubleReal, "refused"},
      {"24 B2 D0 5E 00", enumerated, "94 B2 D0 5E 00"},
      {"24 B2 D0 5E 00", boolean, "11"},
      {"24 B2 D0 5E 00", objectIdentifier, "C4 B2 D0 5E 00"},
      {"34 80 00 00 00", doubleReal, "55 08 C1 E0 00 00 00 00 00 00"},
      {"31 FF", unsignedInteger, "refused"},
      {"21 01", binaryLightingPV, "91 01"},
      {"21 01", optionalBinaryLightingPV, "91 01"},
      {"21 01", dateTime, "21 01"},
      {"21 01", null, "21 01"},
      {"21 01", characterString, "refused"},
      {"94 B2 D0 5E 00", unsignedInteger, "24 B2 D0 5E 00"},
      {"91 01", objectIdentifier, "refused"},
      {"C4 02 00 00 07", unsignedInteger, "24 02 00 00 07"},
      {"C4 02 00 00 07", boolean, "refused"},
      {"11", real, "44 3F 80 00 00"},
      {"00", real, "00"},
      {"00", lightingCommand, "refused"},
      {"72 00 61", characterString, "72 00 61"},
      {"72 00 61", real, "refused"},
      {"21 01 21 02", unsignedInteger, "refused"},
  };
  for (const auto& [hex, target, expected] : cases) {
    EXPECT_EQ(Coerced(Decoded<BACnetAbstractSyntaxType>(hex), target), expected)
        << hex << " to " << static_cast<int>(target);
  }

  const BACnetAbstractSyntaxType command(Decoded<BACnetLightingCommand>("09 0A").Clone());
  // A lighting command passes only to its own datatype; even dateTime, which lets an unsigned
  // through unchanged, refuses it.
  EXPECT_EQ(Coerced(command, lightingCommand), "09 0A");
  EXPECT_EQ(Coerced(command, real), "refused");
  EXPECT_EQ(Coerced(command, dateTime), "refused");
}

TEST(TimerStateChangeValue, TellsNoValueFromNull) {
  // 00 is the primitive Null, an actual value to write. 08 is context tag 0 without content and
  // means that there is no value.
  ExpectRoundTrips<BACnetTimerStateChangeValue>(
      {"00", "08", "21 05", "1E 21 05 09 01 1F", "2E A4 7C 05 01 03 B4 0C 00 00 00 2F", "3E 09 0A 3F"});
  ExpectRefusals<BACnetTimerStateChangeValue>({{"48", "reject 4", "context tag=[4]"}, {"F9", "reject 0"}});

  auto value = Decoded<BACnetTimerStateChangeValue>("00");
  EXPECT_FALSE(value.IsNoValue());
  EXPECT_TRUE(value.SetNoValue());
  EXPECT_EQ(Encoded(value), "08");
}

TEST(StageLimitValue, RoundTrips) {
  // A REAL of 21.5, a string of three bits (05 unused, A0 is 101) and a REAL of 1.0.
  ExpectRoundTrips<BACnetStageLimitValue>({"44 41 AC 00 00 82 05 A0 44 3F 80 00 00"});
}

TEST(SpecialEvent, DecodesWithoutJudgingItsContent) {
  // Decoding accepts what the setters refuse: a reference to schedule 5 where a calendar belongs,
  // priority 0, and 08:00 listed twice.
  ExpectRoundTrips<BACnetSpecialEvent>({"1C 01 80 00 05 2E 2F 39 10", "1C 04 40 00 05 2E 2F 39 00",
                                        "0E 2B FF 06 01 0F 2E B4 08 00 00 00 21 01 B4 08 00 00 00 00 2F 39 01"});
  ExpectRefusals<BACnetSpecialEvent>({{"11 2E 2F 39 10", "reject 4", "period tag=[1]"}, {"F9", "none"}});

  // Its size counts the period that is not chosen too: here the calendar entry and its brackets.
  const char* byReference = "1C 01 80 00 05 2E 2F 39 10";
  // The two extra octets are the opening and closing tag around the entry. The result is therefore
  // an upper figure for this event and not its exact encoded length.
  EXPECT_EQ(Decoded<BACnetSpecialEvent>(byReference).GetMinimumMemoryCount(),
            Hex(byReference).size() + BACnetCalendarEntry().GetMinimumMemoryCount() + 2);
}

// A heap copy, because the insertion takes control of a pointer.
std::unique_ptr<BACnetTimeValue> TimeValue(const char* hex) {
  return std::make_unique<BACnetTimeValue>(Decoded<BACnetTimeValue>(hex));
}

TEST(SpecialEvent, IsBuiltFromOnePeriodAPriorityAndDistinctTimes) {
  BACnetSpecialEvent event;
  EXPECT_TRUE(event.SetCalendarEntry(Decoded<BACnetCalendarEntry>("2B FF 06 01")));
  EXPECT_FALSE(event.SetEventPriority(0));
  EXPECT_FALSE(event.SetEventPriority(17));
  // Neither refused priority was stored, so the event has a period but still no priority.
  EXPECT_FALSE(event.IsValid());
  EXPECT_TRUE(event.SetEventPriority(10));
  EXPECT_EQ(Encoded(event), "0E 2B FF 06 01 0F 2E 2F 39 0A");

  EXPECT_FALSE(event.SetCalendarReference(ObjectType::schedule, 5));
  // A refused reference does not bring back the calendar entry set earlier; the event stays
  // invalid until a period is set with success.
  EXPECT_FALSE(event.IsValid());
  EXPECT_TRUE(event.SetCalendarReference(ObjectType::calendar, 5));
  EXPECT_TRUE(event.InsertTimeValueAndTakeControl(TimeValue("B4 08 00 00 00 11")));
  // FF is a wildcard octet, in the seconds of the first time and in the hour of the second. Such
  // times are refused for insertion.
  for (const char* refused : {"B4 08 00 FF FF 10", "B4 FF 00 00 00 10"}) {
    auto timeValue = TimeValue(refused);
    EXPECT_FALSE(event.InsertTimeValueAndTakeControl(std::move(timeValue)));
    // A refused insertion must leave the pointer with the caller, although it was passed with
    // std::move.
    EXPECT_NE(timeValue, nullptr);
  }
  EXPECT_EQ(Encoded(event), "1C 01 80 00 05 2E B4 08 00 00 00 11 2F 39 0A");
  EXPECT_EQ(Rendered(event), "SpecialEvent(CalendarReference, TimeValue, EventPriority)");
}

TEST(WeekNDay, ChecksItsOctetsOnlyWhenAsked) {
  BACnetWeekNDay pattern;
  // 255 stands for any. Otherwise the month goes up to 14, the week up to 9 and the weekday up to
  // 7.
  EXPECT_TRUE(pattern.SetValue(255, 255, 255));
  EXPECT_TRUE(pattern.SetValue(14, 9, 7));
  // One expectation covers four refusals, since a single true would make the whole chain true. The
  // encoding that follows shows that 14, 9, 7 survived them.
  EXPECT_FALSE(pattern.SetValue(0, 1, 1) || pattern.SetValue(15, 1, 1) || pattern.SetValue(1, 10, 1) ||
               pattern.SetValue(1, 1, 8));
  EXPECT_EQ(Encoded(pattern), "63 0E 09 07");
  EXPECT_TRUE(pattern.IsWellFormed());

  // Week 0 is out of range but still decodes, so code that uses a received pattern must call
  // IsWellFormed first.
  EXPECT_FALSE(Decoded<BACnetWeekNDay>("63 01 00 01").IsWellFormed());
  const auto tooShort = Decoded<BACnetWeekNDay>("62 01 01");
  EXPECT_FALSE(tooShort.IsWellFormed());
  // With two octets in place of three, the month reads as any, although the first octet is 1. The
  // octets themselves are kept and encode as they came.
  EXPECT_EQ(tooShort.GetMonth(), BACnetWeekNDay::kAny);
  EXPECT_EQ(Encoded(tooShort), "62 01 01");
}

}  // namespace
}  // namespace QVRBACnetStack
