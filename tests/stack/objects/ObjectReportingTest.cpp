// What objects that change by themselves tell their event algorithms.

#include "stack/objects/life_safety/BACnetStackLifeSafetyZone.h"
#include "stack/objects/scheduling/BACnetStackCalendar.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using ObjectReportingTest = ReportingFixture;

// The date list holds one pattern, the 3rd of May in any year. The value is reported when it first
// becomes known and then when it differs from the last one reported. A date that cannot be
// evaluated reports nothing and does not make the last value count as new.
TEST_F(ObjectReportingTest, ACalendarReportsItsFirstValueAndEachChange) {
  constexpr BACnetObjectIdentifier kCalendar{ObjectType::calendar, 1};
  device.AddObjectWithState<BACnetStackCalendar>(1);
  Allow(kCalendar, {dateList});
  Allow(FakeHost::kDeviceObject, {localDate});
  const auto& algorithm = AttachEventAlgorithm(AddEnrollment({ObjectType::calendar, 1, presentValue}));
  ASSERT_EQ(host.Write(kCalendar, dateList, "0C FF 05 03 FF"), "ok");

  // Day 255 is an unspecified day. Days 1 and 2 both give false, so the second is silent; day 3
  // gives true; after the next 255, day 4 gives false again, which is one report and not two.
  for (const auto& [day, reports] : {std::pair<uint8_t, int>{255, 0}, {1, 1}, {2, 0}, {3, 1}, {255, 0}, {4, 1}}) {
    const int before = algorithm.runs;
    host.Serve(FakeHost::kDeviceObject, localDate, HostDate{124, 5, day, 255});
    host.Advance(2);
    EXPECT_EQ(algorithm.runs - before, reports) << int{day};
  }
}

TEST_F(ObjectReportingTest, ATimerReportsEachTransitionWithItsTimes) {
  // The using declarations make inherited members public, so that the test can read what the
  // algorithm was fed.
  struct Algorithm : ScriptedAlgorithm<BACnetChangeOfTimerEventAlgorithm> {
    using ScriptedAlgorithm::expirationTime_;
    using ScriptedAlgorithm::initialTimeout_;
    using ScriptedAlgorithm::lastStateChange_;
    using ScriptedAlgorithm::updateTime_;
  };
  constexpr BACnetObjectIdentifier kTimer{ObjectType::timer, 1};
  constexpr const char* kTwoSecondsLater = "A4 7C 05 01 03 B4 0C 00 02 00";
  device.AddObjectWithState<BACnetStackTimer>(1);
  Allow(kTimer, {presentValue});
  const auto& algorithm = AttachEventAlgorithm<Algorithm>(AddReporting(kTimer));

  // 07 D0 is 2000, in milliseconds: started at 12:00:00, the timer is due at 12:00:02.
  ASSERT_EQ(host.Write(kTimer, presentValue, "22 07 D0"), "ok");
  EXPECT_EQ(algorithm.initialTimeout_, 2000u);
  EXPECT_EQ(Encoded(algorithm.expirationTime_.value()), kTwoSecondsLater);
  // The clock stands at 12:00:03 after this, yet the update time is that of the expiry, one second
  // earlier.
  host.Advance(3);
  EXPECT_EQ(algorithm.lastStateChange_, TimerTransition::runningToExpired);
  EXPECT_EQ(Encoded(algorithm.updateTime_.value()), kTwoSecondsLater);
}

TEST_F(ObjectReportingTest, AZoneReportsAMembersChangeAndItsOwnMode) {
  struct Algorithm : ScriptedAlgorithm<BACnetChangeOfLifeSafetyEventAlgorithm> {
    using ScriptedAlgorithm::mode_;
    using ScriptedAlgorithm::operationExpected_;
  };
  constexpr BACnetObjectIdentifier kPoint{ObjectType::lifeSafetyPoint, 1};
  constexpr BACnetObjectIdentifier kZone{ObjectType::lifeSafetyZone, 1};
  device.AddObjectWithState<BACnetStackLifeSafetyObject>(1);
  Allow(kPoint, {trackingValue});
  auto& zone = *device.AddObjectWithState<BACnetStackLifeSafetyZone>(1);
  zone.SetZoneMembers({{std::nullopt, ObjectType::lifeSafetyPoint, 1}});
  zone.SetAcceptedModes({LifeSafetyMode::on});
  zone.SetOperationExpected(LifeSafetyOperation::reset);
  const auto& algorithm = AttachEventAlgorithm<Algorithm>(AddReporting(kZone));

  // Nothing is written to the zone here: its run comes from the tracking value of the point that
  // it lists as a member.
  ASSERT_EQ(host.Write(kPoint, trackingValue, "91 02"), "ok");
  EXPECT_EQ(algorithm.runs, 1);
  EXPECT_EQ(algorithm.operationExpected_, 4u);
  ASSERT_EQ(host.Write(kZone, mode, "91 01"), "ok");
  EXPECT_EQ(algorithm.mode_, 1u);
}

}  // namespace
}  // namespace QVRBACnetStack
