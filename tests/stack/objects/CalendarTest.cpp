/*
 * Checks which days a calendar entry covers, and how a Calendar object keeps its list and present
 * value. The first test matches decoded entries against dates directly, without an object. The
 * others go through the object and read the encoded results back. A list change that contains one
 * bad element must leave nothing half done.
 */
#include "ObjectTypeFixture.h"
#include "stack/objects/scheduling/BACnetStackCalendar.h"
#include "stack/objects/scheduling/CalendarEntryRecord.h"
#include "stack/types/time/BACnetDateUtils.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;

TEST(CalendarEntryRecord, MatchesTheDaysOfItsPattern) {
  struct Case {
    const char* entry;
    std::vector<uint32_t> covered;
    std::vector<uint32_t> notCovered;
  };
  // The leading tag tells the kind: 0C is a date, 1E a date range and 2B a month, week and
  // weekday. FF matches anything, and years count from 1900, so 7D is 2025. Weeks 1 to 5 count
  // from the 1st, which makes week 4 the days 22 to 28, while 6 to 9 count back from the month's
  // end: week 9 of January is the 4th to the 10th.
  const Case cases[] = {
      {"0C 7D 03 0F FF", {20250315}, {20240315, 20250316, 20250415}},
      {"0C FF 0E 20 FF", {20240229, 20250228, 20250430}, {20240228, 20250131}},  // last day of even months
      {"0C FF 0D 21 01", {20250113}, {20250106, 20250115, 20250203}},            // odd Mondays of odd months
      {"0C FF FF 22 FF", {20250102}, {20250131}},
      {"2B 0B 04 04", {20251127, 20291122}, {20251120, 20291129, 20251023}},  // November's fourth Thursday
      {"2B FF 06 05", {20250131, 20250425}, {20250124, 20250430}},            // last Friday
      {"2B FF 05 FF", {20250129, 20250131}, {20250128}},
      {"2B FF 09 FF", {20250104, 20250110}, {20250103, 20250111}},
      {"1E A4 FF 0C 14 FF A4 FF 01 0A FF 1F", {20251220, 20260105, 20260110}, {20251219, 20260111, 20250601}},
      {"1E A4 FF 06 01 FF A4 FF 08 1F FF 1F", {20250601, 20300831}, {20250531, 20250901}},
      {"1E A4 FF FF FF FF A4 7D 03 1F 01 1F", {19990101, 20250331}, {20250401}},
      {"1E A4 7D 0C 14 FF A4 7D 01 0A FF 1F", {}, {20251225, 20250105}},  // with years it does not wrap
  };
  for (const auto& [entry, covered, notCovered] : cases) {
    const auto record = CalendarEntryRecord::From(Decoded<BACnetCalendarEntry>(entry));
    ASSERT_TRUE(record && record->IsValid()) << entry;
    const auto matches = [&](uint32_t number) {
      // Splits a number such as 20250315 into 2025, 3 and 15.
      LocalDate date{uint16_t(number / 10000), uint8_t(number / 100 % 100), uint8_t(number % 100)};
      // Entries can ask for a weekday, so it has to be worked out before matching.
      date.weekday = BACnetDateUtils::DayOfWeek(date.year, date.month, date.day);
      return record->Matches(date);
    };
    for (const uint32_t date : covered) EXPECT_TRUE(matches(date)) << entry << " on " << date;
    for (const uint32_t date : notCovered) EXPECT_FALSE(matches(date)) << entry << " on " << date;
  }
}

class CalendarTest : public ObjectTypeFixture<BACnetStackCalendar> {
 protected:
  CalendarTest() { Allow(kObject, {dateList}); }

  const std::string mayDay = "0C FF 05 01 FF";
  const std::string lastFriday = "2B FF 06 05";
};

TEST_F(CalendarTest, PresentValueFollowsTheDateAndOutlastsIt) {
  Set(dateList, mayDay + " " + lastFriday);
  EXPECT_EQ(Read(presentValue), "10");
  SetLocalDate(2024, 5, 2);
  EXPECT_EQ(Read(presentValue), "10");
  // 31 May 2024 is a Friday and the last one of its month.
  SetLocalDate(2024, 5, 31);
  EXPECT_EQ(Read(presentValue), "11");

  // With the day unspecified no entry can be judged, so the value from the last full date stays.
  host.Serve(FakeHost::kDeviceObject, localDate, HostDate{124, 6, 255, 255});
  EXPECT_EQ(Read(presentValue), "11");
}

TEST_F(CalendarTest, TheListIsWrittenWholeOrNotAtAll) {
  Set(dateList, mayDay);
  // A range written to the object may not have partly unspecified dates, although a record can
  // match them. Week 0A lies past the last week code, 9.
  ExpectRefused({
      {dateList, lastFriday + " 1E A4 FF 0C 14 FF A4 FF 01 0A FF 1F", "error 2/37"},
      {dateList, "1E A4 7D 01 01 FF A4 FF FF FF 01 1F", "error 2/37"},
      {dateList, "2B FF 0A FF", "error 2/37"},
  });
  EXPECT_EQ(ReporterOf(log.Take(), "neither unspecified"), "QVRBACnetStack::BACnetStackCalendar::SetProperty");
  Set(dateList, "");
  EXPECT_EQ(Read(dateList), "");
}

TEST_F(CalendarTest, ElementsAreAddedAndRemovedAllOrNothing) {
  const auto change = [&](ConfirmedService service, const std::string& elements) {
    return host.Request(service, PropertyReferenceHex(kObject, dateList) + " 3E " + elements + " 3F");
  };
  EXPECT_EQ(change(ConfirmedService::addListElement, mayDay + " " + lastFriday), "ok");
  // The second copy, element 1, finds no match, so the first copy stays in the list too.
  EXPECT_THAT(change(ConfirmedService::removeListElement, mayDay + " " + mayDay), testing::StartsWith("error 5/81"));
  EXPECT_THAT(log.Take(), testing::HasSubstr("requested element [1] is not in the Date_List"));
  EXPECT_EQ(Read(dateList), mayDay + " " + lastFriday);
  EXPECT_EQ(change(ConfirmedService::removeListElement, mayDay), "ok");
  EXPECT_EQ(Read(dateList), lastFriday);
}

}  // namespace
}  // namespace QVRBACnetStack
