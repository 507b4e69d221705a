/*
 * Checks dates, times, ranges and timestamps, including conversion to and from seconds since 1970.
 * Conversions take an offset in minutes, which is subtracted on the way to local time and added on
 * the way back. Timestamps hold one of three arms, and the tests pin which arm remains after a
 * refused setter.
 */
#include <gtest/gtest.h>

#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetDateUtils.h"
#include "stack/types/time/BACnetTimeStamp.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Noon UTC on 1 May 2024, a Wednesday. As octets the date is 7C 05 01 03, the year counting from
// 1900.
constexpr int64_t kNoonOnMayFirst2024 = 1714564800;

TEST(DateTime, IsAnApplicationTaggedDateAndTime) {
  ExpectRoundTrips<BACnetDateTime>({"A4 7C 05 01 03 B4 0C 00 00 00", "A4 7C 05 01 03 B4 FF FF FF FF"});
  ExpectRefusals<BACnetDateTime>({
      {"0C 7C 05 01 03 B4 0C 00 00 00", "reject 4", "date is not application-tagged"},
      {"A4 7C 05 01 03 1C 0C 00 00 00", "reject 4", "time is not application-tagged"},
  });
  // The start, 2 May, lies after the end, 1 May: the order of the two dates is not checked. A
  // missing end date does make the range invalid.
  ExpectRoundTrips<BACnetDateRange>({"A4 7C 05 02 04 A4 7C 05 01 03"});
  EXPECT_FALSE(BACnetDateRange({124, 5, 1, 3}, {}).IsValid());
}

TEST(DateTime, ConvertsFromTimeValuesOf1970To2154) {
  EXPECT_EQ(Encoded(BACnetDateTime(0, 0)), "A4 46 01 01 04 B4 00 00 00 00");
  // 12:00 less 300 minutes gives 07:00.
  EXPECT_EQ(Encoded(BACnetDateTime(kNoonOnMayFirst2024, 300)), "A4 7C 05 01 03 B4 07 00 00 00");
  // The last second of 2154, year octet FE. The next value, FF, stands for an unspecified year.
  constexpr int64_t kLastSecond = 5838047999;
  EXPECT_EQ(Encoded(BACnetDateTime(kLastSecond, 0)), "A4 FE 0C 1F 02 B4 17 3B 3B 00");
  // With an offset of 60 minutes, 3599 becomes -1 and the second value lands one second past the
  // end. The two extremes guard against overflow when the offset is applied.
  for (const int64_t outside : {int64_t{3599}, kLastSecond + 3601, INT64_MIN, INT64_MAX}) {
    EXPECT_FALSE(BACnetDateTime(outside, 60).IsValid()) << outside;
  }
}

TEST(DateTime, ConvertsToATimeValueWhenSpecific) {
  // An unspecified weekday or hundredth does not prevent conversion, but an unspecified second
  // does, as the last case shows.
  EXPECT_EQ(BACnetDateTime({124, 5, 1, 255}, {7, 0, 0, 255}).ToTimeT(300), kNoonOnMayFirst2024);
  // 31 April rolls over to 1 May.
  EXPECT_EQ(BACnetDateTime({124, 4, 31, 255}, {12, 0, 0, 0}).ToTimeT(0), kNoonOnMayFirst2024);
  // Local time is -1 second, and adding 60 gives 59. One second earlier is refused although its
  // sum would be 58, so the sum alone does not decide.
  EXPECT_EQ(BACnetDateTime({69, 12, 31, 3}, {23, 59, 59, 0}).ToTimeT(1), 59);
  EXPECT_EQ(BACnetDateTime({69, 12, 31, 3}, {23, 59, 58, 0}).ToTimeT(1), std::nullopt);
  EXPECT_EQ(BACnetDateTime({124, 5, 1, 3}, {12, 0, 255, 0}).ToTimeT(0), std::nullopt);
}

TEST(DateTime, ComparesWithATimeValue) {
  const auto compare = [](BACnetPrimitiveDATE date, BACnetPrimitiveTIME time) {
    const BACnetDateTime value(date, time);
    return std::pair(value.AfterTime(kNoonOnMayFirst2024, 0), value.AtOrBeforeTime(kNoonOnMayFirst2024, 0));
  };
  // Unspecified hundredths compare as equal to noon, while 50 hundredths count as after it.
  EXPECT_EQ(compare({124, 5, 1, 255}, {12, 0, 0, 255}), std::pair(false, true));
  EXPECT_EQ(compare({124, 5, 1, 3}, {12, 0, 0, 50}), std::pair(true, false));
  EXPECT_EQ(compare({124, 4, 30, 2}, {23, 0, 0, 0}), std::pair(false, true));
  EXPECT_EQ(compare({124, 5, 2, 4}, {0, 0, 0, 0}), std::pair(true, false));
  // Day 32 gives no time to compare, so both answers are false; neither can be derived by negating
  // the other.
  EXPECT_EQ(compare({124, 5, 32, 255}, {0, 0, 0, 0}), std::pair(false, false));
}

TEST(DateUtils, FollowTheGregorianCalendar) {
  using namespace BACnetDateUtils;
  EXPECT_EQ(LastDayOfMonth(2, 1900), 28);
  EXPECT_EQ(LastDayOfMonth(2, 2000), 29);
  EXPECT_EQ(LastDayOfMonth(13, 2024), 31);
  // Monday is 0 here, whereas the weekday octet of an encoded date starts with Monday as 1.
  EXPECT_EQ(DayOfWeek(2024, 1, 1), 0);
  EXPECT_EQ(DayOfWeek(2024, 3, 31), 6);
  // February 2023 has 28 days, so day 31 rolls over to 3 March. Day 0 is refused instead.
  EXPECT_EQ(DayOfWeek(2023, 2, 31), DayOfWeek(2023, 3, 3));
  EXPECT_EQ(DayOfWeek(2024, 1, 0), kNoDayOfWeek);
}

TEST(TimeStamp, HasThreeArms) {
  ExpectRoundTrips<BACnetTimeStamp>({"0C 0C 00 00 00", "1A FF FF", "2E A4 7C 05 01 03 B4 0C 00 00 00 2F"});
  // 65536 is one more than the largest sequence number. 21 01 has the datetime arm's tag number,
  // 2, but is no opening tag.
  ExpectRefusals<BACnetTimeStamp>({
      {"", "reject 5"},
      {"1B 01 00 00", "reject 6", "sequence-number=[65536]"},
      {"21 01", "reject 4", "Failed to decode the datetime timestamp"},
      {"B4 0C 00 00 00", "reject 4", "CHOICE tag=[11]"},
  });
}

TEST(TimeStamp, ASetterReplacesTheArm) {
  BACnetTimeStamp stamp(12, 0, 0, 0);
  // The time comes from the stamp being changed, so it must survive the switch to the datetime
  // arm.
  EXPECT_TRUE(stamp.SetDatetime({124, 5, 1, 3}, stamp.GetTime()));
  EXPECT_EQ(Encoded(stamp), "2E A4 7C 05 01 03 B4 0C 00 00 00 2F");
  EXPECT_TRUE(stamp.IsEqual(BACnetTimeStamp::FromTimeT(kNoonOnMayFirst2024)));
  EXPECT_TRUE(stamp.SetSequenceNumber(1));
  // This refusal keeps the sequence number, unlike the refused SetTime below, which leaves the
  // stamp invalid and no longer a sequence number.
  EXPECT_FALSE(stamp.SetDatetime(-1, 0));
  EXPECT_EQ(Rendered(stamp), "TimeStamp(SequenceNumber)");
  EXPECT_FALSE(stamp.SetTime(24, 0, 0, 0) || stamp.IsValid() || stamp.IsSequenceNumber());
}

TEST(TimeStamp, KeepsOutOfRangeOctetsThroughACopyButDoesNotSendThem) {
  BACnetStackErrorContainer error;
  const LenientDateTimeGuard lenient(error);
  BACnetTimeStamp stamp;
  // Hour 1E is 30. The guard must be alive during this decode, which consumes all five octets and
  // marks the stamp out of range.
  ASSERT_EQ(stamp.Decode(Hex("0C 1E 00 00 00"), error), 5u);
  const BACnetTimeStamp copy = stamp;
  EXPECT_TRUE(copy.IsValid() && copy.IsOutOfRange());
  EXPECT_EQ(Encoded(copy), "abort 0");
}

}  // namespace
}  // namespace QVRBACnetStack
