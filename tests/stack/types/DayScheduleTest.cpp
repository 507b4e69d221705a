/*
 * Checks calendar entries, single time values and the daily schedule built from them. Insertion
 * into a schedule is strict about unspecific and repeated times, while decoding takes them and
 * leaves it to HasDuplicateTimes and HasUnspecificTime to report them. Refused calls are followed
 * by checks of what the value or the caller still holds.
 */
#include <gtest/gtest.h>

#include "stack/types/time/BACnetCalendarEntry.h"
#include "stack/types/time/BACnetDailySchedule.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Takes the four time octets in hex and pairs that time with a NULL value, the trailing 00.
std::unique_ptr<BACnetTimeValue> NullAt(const std::string& time) {
  return std::make_unique<BACnetTimeValue>(Decoded<BACnetTimeValue>("B4 " + time + " 00"));
}

TEST(CalendarEntry, IsADateARangeOrAWeekAndDay) {
  // FF leaves a part open: the first entry is day 1 of any month in any year, the last one the
  // Monday in week 6 of any month.
  ExpectRoundTrips<BACnetCalendarEntry>({"0C FF FF 01 FF", "1E A4 7C 01 01 FF A4 7C 0C 1F FF 1F", "2B FF 06 01"});
  ExpectRefusals<BACnetCalendarEntry>(
      {{"A4 7C 01 01 FF", "reject 4", "Invalid BACnetCalendarEntry choice tag=[10]"}, {"F9", "reject 0"}});

  BACnetCalendarEntry entry;
  EXPECT_TRUE(entry.SetDate({255, 255, 1, 255}));
  // Month 15 is refused and the date arm stays chosen. SetDateRange and SetDate behave
  // differently: they switch the arm even when they return false, and the entry then cannot be
  // encoded.
  EXPECT_FALSE(entry.SetWeekNDay(15, 1, 1));
  EXPECT_EQ(Encoded(entry), "0C FF FF 01 FF");
  EXPECT_TRUE(entry.SetWeekNDay(255, 6, 1));
  EXPECT_EQ(entry.GetChoice(), BACnetCalendarEntry::Choice::weekNDay);
  EXPECT_EQ(Encoded(entry), "2B FF 06 01");
  EXPECT_FALSE(entry.SetDateRange({}));
  EXPECT_EQ(entry.GetChoice(), BACnetCalendarEntry::Choice::dateRange);
  EXPECT_EQ(Encoded(entry), "abort 0");
  // An invalid date is chosen all the same, and the other arms keep what they held.
  EXPECT_FALSE(entry.SetDate({}));
  EXPECT_EQ(entry.GetChoice(), BACnetCalendarEntry::Choice::date);
  EXPECT_EQ(Encoded(entry), "abort 0");
  EXPECT_TRUE(entry.GetWeekNDay().IsValid());
}

TEST(TimeValue, IsATimeAndAnApplicationTaggedPrimitive) {
  ExpectRoundTrips<BACnetTimeValue>({"B4 08 00 00 00 44 42 C8 00 00", "B4 08 00 00 00 00"});
  // The value after the time must be an application-tagged primitive: 19 is a context tag, D1
  // claims type 13, and the last entry ends before any value.
  ExpectRefusals<BACnetTimeValue>({
      {"0C 08 00 00 00 00", "reject 4", "time is not application-tagged"},
      {"B4 08 00 00 00 19 01", "reject 4", "got a context tag"},
      {"B4 08 00 00 00 D1 01", "reject 4", "invalid application tag number=[13]"},
      {"B4 08 00 00 00", "reject 0", "Failed to decode the value tag"},
  });
}

TEST(DailySchedule, InsertsOnlySpecificTimesThatItDoesNotHaveYet) {
  BACnetDailySchedule day;
  EXPECT_EQ(Encoded(day), "0E 0F");
  // Octets are hex, so 11 is 17:00. 08 00 FF FF and 08 00 00 01 are different times, one hundredth
  // apart.
  for (const char* time : {"11 00 00 00", "08 00 FF FF", "08 00 00 01"}) {
    EXPECT_TRUE(day.InsertTimeValueAndTakeControl(NullAt(time))) << time;
  }
  // The first two repeat stored times, since an unspecified second or hundredth counts as 0. The
  // other two leave the hour or the minute open, which makes them unspecific.
  for (const char* time : {"08 00 00 00", "11 00 FF 00", "FF 1E 00 00", "09 FF 00 00"}) {
    auto refused = NullAt(time);
    EXPECT_FALSE(day.InsertTimeValueAndTakeControl(std::move(refused))) << time;
    // The pointer is moved from only on success, so the caller still owns a refused entry.
    EXPECT_NE(refused, nullptr);
  }
  EXPECT_FALSE(day.HasDuplicateTimes() || day.HasUnspecificTime());

  BACnetDailySchedule installed;
  installed.Swap(day);
  // Entries keep the order of insertion, 17:00 before 08:00; they are not sorted. The swap hands
  // the formerly empty list to the other schedule.
  EXPECT_EQ(Encoded(installed), "0E B4 11 00 00 00 00 B4 08 00 FF FF 00 B4 08 00 00 01 00 0F");
  EXPECT_EQ(Encoded(day), "0E 0F");
}

TEST(DailySchedule, DecodesAnyTimesAndReportsTheFaultyOnes) {
  // 08 00 00 00 and 08 00 FF FF are the same time with different values, 1 and 0.
  constexpr const char* kDuplicate = "0E B4 08 00 00 00 11 B4 09 00 00 00 00 B4 08 00 FF FF 10 0F";
  constexpr const char* kUnspecific = "0E B4 08 00 00 00 11 B4 09 FF 00 00 10 0F";
  ExpectRoundTrips<BACnetDailySchedule>({"0E 0F", kDuplicate, kUnspecific});
  ExpectRefusals<BACnetDailySchedule>({{"", "reject 0"}, {"1E 1F", "reject 4"}});
  // A day whose entries failed to decode stays unencodable; it is not taken for an empty day.
  BACnetDailySchedule failed;
  // The second octet group, 19 01, is a context tag where the value should be.
  EXPECT_EQ(DecodeFailure(failed, "0E B4 08 00 00 00 19 01 0F"), "reject 4");
  EXPECT_EQ(Encoded(failed), "abort 0");
  EXPECT_TRUE(Decoded<BACnetDailySchedule>(kDuplicate).HasDuplicateTimes());
  EXPECT_TRUE(Decoded<BACnetDailySchedule>(kUnspecific).HasUnspecificTime());
}

}  // namespace
}  // namespace QVRBACnetStack
