#include <cmath>

#include "ObjectTypeFixture.h"
#include "stack/objects/control/BACnetStackLoadControl.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;

constexpr const char* kInactive = "91 00";
constexpr const char* kPending = "91 01";
constexpr const char* kCompliant = "91 02";
constexpr const char* kNonCompliant = "91 03";
constexpr const char* kNoon = "A4 7C 05 01 03 B4 0C 00 00 00";
constexpr const char* kNoTime = "A4 FF FF FF FF B4 FF FF FF FF";

class LoadControlTest : public ObjectTypeFixture<BACnetStackLoadControl> {
 protected:
  LoadControlTest() { state.SetShedLevels({{10, "B"}, {5, "A"}}); }

  // For one minute.
  void Request(const char* level, const char* start = kNoon) {
    Set(requestedShedLevel, level);
    Set(shedDuration, "21 01");
    Set(dutyWindow, "21 0F");
    Set(startTime, start);
  }

  // State, then the requested, expected and actual level.
  std::string Levels() {
    return Read(presentValue) + ", " + Read(requestedShedLevel) + ", " + Read(expectedShedLevel) + ", " +
           Read(actualShedLevel);
  }
};

TEST_F(LoadControlTest, WithoutAHostItCompliesFromLocalStartToEnd) {
  device.SetPropertyEnabled(FakeHost::kDeviceObject, utcOffset, true);
  host.Serve(FakeHost::kDeviceObject, utcOffset, int32_t{60});
  Request("19 07", "A4 7C 05 01 03 B4 0B 00 0A 00");
  host.Advance(9);
  EXPECT_EQ(Read(presentValue), kPending);
  host.Advance(1);
  EXPECT_EQ(Levels(), "91 02, 19 07, 19 05, 19 05");
  Set(requestedShedLevel, "19 0C");
  host.Advance(59);
  EXPECT_EQ(Levels(), "91 02, 19 0C, 19 0A, 19 0A");

  host.Advance(1);
  EXPECT_EQ(Levels(), "91 00, 19 00, 19 00, 19 00");
  EXPECT_EQ(Read(startTime), kNoTime);
  EXPECT_EQ(Read(shedDuration) + Read(dutyWindow), "21 0021 00");
}

TEST_F(LoadControlTest, AClockAtZeroIsRefused) {
  log.Take();
  host.now = 0;
  host.stack.Tick();
  EXPECT_EQ(ReporterOf(log.Take(), "currentTime is zero"), "QVRBACnetStack::BACnetDBDevice::RunLoadControl");
}

TEST_F(LoadControlTest, ShowsWhatTheHostAchieves) {
  std::optional<HostShedAnswer> reply;
  host.callbacks.HookLoadControlShed = [&](uint32_t, uint32_t, const HostShedRequest& request, HostShedAnswer& answer) {
    const auto [arm, value, minutes] = request;
    EXPECT_EQ(std::tuple(arm, value, minutes), std::tuple(0, 80, 15));
    answer = reply.value_or(answer);
    return reply.has_value();
  };
  const auto levelsAfter = [&](std::optional<HostShedAnswer> next) {
    reply = next;
    host.Run();
    return Levels();
  };
  Request("09 50");
  EXPECT_EQ(levelsAfter({}), "91 01, 09 50, 09 50, 09 50");
  EXPECT_EQ(levelsAfter({{85.9, 95, false}}), "91 03, 09 50, 09 55, 09 5F");
  EXPECT_EQ(levelsAfter({{NAN, INFINITY, true}}), "91 02, 09 50, 09 55, 09 5F");
  EXPECT_EQ(levelsAfter({{1e20, -3, false}}), "91 03, 09 50, 0C FF FF FF FF, 09 00");
  levelsAfter({});
  host.Advance(30);
  EXPECT_EQ(Read(presentValue), kNonCompliant);

  host.now -= 10;
  EXPECT_EQ(levelsAfter({}), "91 01, 09 50, 09 50, 09 00");
  host.Advance(40);
  EXPECT_EQ(Levels(), "91 00, 09 64, 09 64, 09 64");
}

TEST_F(LoadControlTest, AHostAnswerToAWriteIsRefusedUnderItsOwnName) {
  host.callbacks.HookLoadControlShed = [](uint32_t, uint32_t, const HostShedRequest&, HostShedAnswer& answer) {
    answer = {95, NAN, true};
    return true;
  };
  log.Take();
  Request("09 50");  // the write of Start_Time starts the shed and asks the host at once
  EXPECT_EQ(ReporterOf(log.Take(), "achieved shed value is not finite"),
            "QVRBACnetStack::BACnetStackLoadControl::SetActualShedLevelFromHost");
}

TEST_F(LoadControlTest, ARequestIsCancelledInThreeWays) {
  const std::pair<PropertyId, const char*> cancellations[] = {
      {requestedShedLevel, "2C 00 00 00 00"}, {startTime, kNoTime}, {enable, "10"}};
  for (const auto& [property, value] : cancellations) {
    Request("2C 40 20 00 00");
    EXPECT_EQ(Read(presentValue), kCompliant);
    Set(property, value);
    host.Run();
    EXPECT_EQ(Read(presentValue), kInactive) << value;
    EXPECT_EQ(Read(actualShedLevel), "2C 00 00 00 00");
  }

  // Disabled, it takes a request and keeps nothing of it.
  Request("09 50");
  Set(enable, "11");
  EXPECT_EQ(Read(requestedShedLevel), "2C 00 00 00 00");
  EXPECT_EQ(Read(startTime), kNoTime);
  EXPECT_EQ(Read(shedDuration) + Read(dutyWindow), "21 0021 00");

  // Cancelled in another arm, the expected level keeps its own.
  Request("09 50");
  EXPECT_EQ(Read(presentValue), kCompliant);
  Set(requestedShedLevel, "2C 00 00 00 00");
  EXPECT_EQ(Levels(), "91 00, 2C 00 00 00 00, 09 64, 2C 00 00 00 00");
}

TEST_F(LoadControlTest, ChecksWhatIsWritten) {
  Allow(kObject, {fullDutyBaseline});
  ExpectRefused({
      {requestedShedLevel, "19 03", "error 2/37"},
      {startTime, "A4 7C 05 FF FF B4 0C 00 00 00", "error 2/37"},
      {shedDuration, "23 50 33 41", "error 2/37"},
      {shedLevels, "21 02", "error 2/227", 0},
      {shedLevels, "21 00", "error 2/37", 1},
      {shedLevels, "21 01", "error 2/42", 3},
      {shedLevels, "21 01", "error 2/227"},
      {shedLevels, "21 01 21 00", "error 2/37"},
      {fullDutyBaseline, Real(1), "error 2/40"},
  });
  Set(shedDuration, "23 50 33 40");
  Set(shedLevels, "21 02 21 04");
  Set(shedLevels, "21 06", 2);
  EXPECT_EQ(Read(shedLevels), "21 02 21 06");
  EXPECT_EQ(Read(shedLevelDescriptions, 2), "72 00 41");
}

}  // namespace
}  // namespace QVRBACnetStack
