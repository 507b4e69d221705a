#include <gmock/gmock.h>

#include <cmath>

#include "stack/database/BACnetDBDevice.h"
#include "stack/objects/logs/BACnetStackEventLog.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/logs/BACnetStackTrendLogMultiple.h"
#include "stack/types/logs/BACnetEventLogDatum.h"
#include "stack/types/logs/BACnetLogData.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};
constexpr BACnetObjectIdentifier kTrend{ObjectType::trendLog, 1};
constexpr BACnetObjectIdentifier kMultiple{ObjectType::trendLogMultiple, 1};
constexpr BACnetObjectIdentifier kEvents{ObjectType::eventLog, 1};

// The data of records.
const std::string kTwenty = "2C 41 A0 00 00";
const std::string kDisabled = "0A 05 80";
const std::string kEnabled = "0A 05 00";
const std::string kPurged = "0A 05 40";

// That many seconds after the test began.
std::string At(unsigned seconds) {
  return "A4 7C 05 01 03 B4 0C " + ToHex(std::vector<uint8_t>{uint8_t(seconds / 60), uint8_t(seconds % 60), 0});
}

struct Record {
  unsigned seconds;
  std::string datum;
};

// The item data of a ReadRange-ACK.
std::string Items(std::initializer_list<Record> records) {
  std::string hex = "5E";
  for (const auto& [seconds, datum] : records) hex += " 0E " + At(seconds) + " 0F 1E " + datum + " 1F";
  return hex + " 5F";
}

BACnetDeviceObjectPropertyReference InputProperty(PropertyId property, std::optional<uint32_t> device = {}) {
  return {kInput.GetObjectType(), kInput.GetInstance(), property, std::nullopt, device};
}

class LogsTest : public testing::Test {
 protected:
  LogsTest() {
    device.AddObject(kInput);
    host.Serve(kInput, presentValue, 20.0f);
    host.Run();
    host.TakeSent();
  }

  template <class Log>
  Log& Add(uint32_t size) {
    Log& added = *device.AddObjectWithState<Log>(1, size);
    for (const PropertyId property :
         {stopWhenFull, startTime, stopTime, notificationThreshold, recordsSinceNotification}) {
      Allow({Log::kObjectType, 1}, property);
    }
    if constexpr (std::is_base_of_v<SamplingLog, Log>) {
      for (const PropertyId property :
           {logInterval, loggingType, alignIntervals, intervalOffset, trigger, logDeviceObjectProperty}) {
        Allow({Log::kObjectType, 1}, property);
      }
    }
    return added;
  }

  BACnetStackTrendLog& AddTrendLog(uint32_t size, uint32_t interval, PropertyId property = presentValue) {
    auto& trend = Add<BACnetStackTrendLog>(size);
    trend.SetLogDeviceObjectProperty(InputProperty(property));
    trend.SetLogInterval(interval);
    return trend;
  }

  // One record in each second from 1 on.
  void AddEvents(BACnetStackEventLog& events, unsigned count) {
    BACnetEventLogDatum datum;
    datum.SetTimeChange(20);
    for (unsigned second = 1; second <= count; ++second) {
      events.InsertLogRecordAtTime({static_cast<int64_t>(host.now + second), 0}, datum);
    }
  }

  void Allow(BACnetObjectIdentifier object, PropertyId property) {
    device.SetPropertyEnabled(object, property, true);
    device.SetPropertyWritable(object, property, true);
  }

  void Update(FakeHost::Value value) {
    host.Serve(kInput, presentValue, std::move(value));
    host.stack.UpdateValue(FakeHost::kDevice, kInput, presentValue);
  }

  // From the result flags on.
  std::string ReadRange(BACnetObjectIdentifier object, const std::string& range = "") {
    const std::string property = PropertyReferenceHex(object, logBuffer);
    const std::string answer = host.Request(ConfirmedService::readRange, property + " " + range);
    return answer.starts_with(property) ? answer.substr(property.size() + 1) : answer;
  }

  LogCapture log;
  FakeHost host;
  BACnetDBDevice& device = host.AddIpDevice();
};

// The buffer

TEST_F(LogsTest, StopWhenFullKeepsTheLastPlaceForTheStatusRecord) {
  AddTrendLog(10, 100).SetStopWhenFull(true);
  host.Advance(20);
  EXPECT_EQ(host.Read(kTrend, totalRecordCount), "21 0A");
  EXPECT_EQ(host.Read(kTrend, enable), "10");
  EXPECT_THAT(ReadRange(kTrend, "3E 21 09 31 05 3F"), EndsWith(Items({{9, kTwenty}, {9, kDisabled}})));
  EXPECT_EQ(host.Read(kTrend, logBuffer), "error 2/27");
  EXPECT_EQ(host.Write(kTrend, enable, "11"), "error 1/75");

  EXPECT_EQ(host.Write(kTrend, recordCount, "21 05"), "error 2/138");
  EXPECT_EQ(host.Write(kTrend, recordCount, "21 00"), "ok");
  EXPECT_EQ(host.Write(kTrend, enable, "11"), "ok");
  host.Advance(1);
  EXPECT_THAT(ReadRange(kTrend), EndsWith(Items({{20, "0A 05 C0"}, {20, kEnabled}, {21, kTwenty}})));
  EXPECT_EQ(host.Read(kTrend, totalRecordCount), "21 0D");
  EXPECT_EQ(host.Read(kTrend, recordsSinceNotification), "21 03");
}

TEST_F(LogsTest, ALogWithOnePlaceLeftClosesAtOnce) {
  auto& events = Add<BACnetStackEventLog>(3);
  AddEvents(events, 2);
  EXPECT_EQ(host.Write(kEvents, stopWhenFull, "11"), "ok");
  AddEvents(events, 1);
  EXPECT_THAT(ReadRange(kEvents), EndsWith(Items({{1, kTwenty}, {2, kTwenty}, {0, kDisabled}})));
  EXPECT_EQ(host.Read(kEvents, enable), "10");

  AddTrendLog(1, 100).SetStopWhenFull(true);
  host.Advance(2);
  EXPECT_THAT(ReadRange(kTrend), EndsWith(Items({{1, kDisabled}})));
}

TEST_F(LogsTest, AFaultIsLoggedUnderTheLogTypeThatHasIt) {
  auto& events = Add<BACnetStackEventLog>(1);
  AddEvents(events, 1);
  EXPECT_EQ(host.Write(kEvents, stopWhenFull, "11"), "ok");
  log.Take();
  AddEvents(events, 1);
  EXPECT_THAT(log.Take(), HasSubstr("::QVRBACnetStack::BACnetStackEventLog::InsertLogRecord() in file: "));

  auto& multiple = Add<BACnetStackTrendLogMultiple>(1);
  multiple.SetStopWhenFull(true);
  for (int record = 0; record < 2; ++record) {
    multiple.InsertLogRecordAndTakeControl({static_cast<int64_t>(host.now), 0}, TryMake<BACnetLogData>(1.0f));
  }
  EXPECT_EQ(ReporterOf(log.Take(), "the log buffer is full"),
            "QVRBACnetStack::BACnetStackTrendLogMultiple::InsertLogRecordAndTakeControl");

  BACnetFixedUtcOffsetSource utcOffset(0);
  EXPECT_FALSE(AddTrendLog(10, 100).IsLoggingDue(0, utcOffset));
  EXPECT_EQ(ReporterOf(log.Take(), "no current time supplied"), "QVRBACnetStack::BACnetStackTrendLog::IsLoggingDue");
}

TEST_F(LogsTest, ReadRangeFindsRecordsInABufferThatHasWrapped) {
  auto& events = Add<BACnetStackEventLog>(3);
  EXPECT_EQ(ReadRange(kEvents), "3A 05 C0 49 00 5E 5F");
  AddEvents(events, 4);

  const std::string none = "3A 05 00 49 00 5E 5F";
  const Record second{2, kTwenty}, third{3, kTwenty}, fourth{4, kTwenty};
  const std::pair<std::string, std::string> cases[] = {
      {"", "3A 05 C0 49 03 " + Items({second, third, fourth})},
      {"3E 21 02 31 01 3F", "3A 05 00 49 01 " + Items({third})},
      {"3E 21 02 31 F6 3F", "3A 05 80 49 02 " + Items({second, third})},
      {"3E 21 04 31 FF 3F", none},
      {"6E 21 01 31 01 6F", none},
      {"6E 21 02 31 01 6F", "3A 05 80 49 01 " + Items({second}) + " 69 02"},
      {"6E 21 04 31 FE 6F", "3A 05 40 49 02 " + Items({third, fourth}) + " 69 03"},
      {"6E 21 05 31 FF 6F", none},
      {"7E " + At(2) + " 31 09 7F", "3A 05 40 49 02 " + Items({third, fourth}) + " 69 03"},
      {"7E " + At(4) + " 31 FF 7F", "3A 05 00 49 01 " + Items({third}) + " 69 03"},
      {"7E " + At(4) + " 31 01 7F", none},
      {"7E " + At(2) + " 31 FF 7F", none},
  };
  for (const auto& [range, answer] : cases) EXPECT_EQ(ReadRange(kEvents, range), answer) << range;
}

TEST_F(LogsTest, AnAnswerHoldsFiftyRecordsAtMost) {
  AddEvents(Add<BACnetStackEventLog>(100), 60);
  EXPECT_THAT(ReadRange(kEvents), StartsWith("3A 05 A0 49 32 5E 0E " + At(1)));
  EXPECT_THAT(ReadRange(kEvents, "3E 21 3C 31 C4 3F"), StartsWith("3A 05 60 49 32 5E 0E " + At(11)));
}

TEST_F(LogsTest, AValueWithoutAnArmOfItsOwnIsKeptWhole) {
  host.Serve(kInput, objectName, std::string("Tin"));
  AddTrendLog(1, 100, objectName);
  host.Advance(2);
  EXPECT_THAT(ReadRange(kTrend), EndsWith(Items({{2, "AE 74 00 54 69 6E AF"}})));
}

// When it logs

TEST_F(LogsTest, EachChangeOfTheLoggingStateMakesOneRecord) {
  Add<BACnetStackEventLog>(10);
  EXPECT_EQ(host.Write(kEvents, startTime, At(5)), "ok");
  EXPECT_EQ(host.Write(kEvents, stopTime, At(8)), "ok");
  EXPECT_EQ(host.Write(kEvents, enable, "10"), "ok");
  EXPECT_EQ(host.Write(kEvents, enable, "11"), "ok");  // before the window: still disabled
  host.Advance(10);
  EXPECT_EQ(host.Write(kEvents, stopTime, At(30)), "ok");
  host.Advance(1);
  EXPECT_EQ(host.Write(kEvents, enable, "10"), "ok");
  EXPECT_EQ(host.Write(kEvents, enable, "11"), "ok");
  EXPECT_EQ(host.Write(kEvents, stopTime, At(1)), "ok");
  host.Advance(3);
  EXPECT_THAT(ReadRange(kEvents), EndsWith(Items({{0, kDisabled},
                                                  {5, kEnabled},
                                                  {8, kDisabled},
                                                  {10, kEnabled},
                                                  {11, kDisabled},
                                                  {11, kEnabled},
                                                  {11, kDisabled}})));
}

TEST_F(LogsTest, PollsAtItsIntervalOrInStepWithTheClock) {
  AddTrendLog(10, 1000);
  host.Advance(12);
  EXPECT_EQ(host.Write(kTrend, alignIntervals, "11"), "ok");
  EXPECT_EQ(host.Write(kTrend, intervalOffset, "22 05 78"), "ok");  // 14 s, of which 4 count
  host.Advance(13);
  EXPECT_THAT(ReadRange(kTrend), EndsWith(Items({{1, kTwenty}, {11, kTwenty}, {14, kTwenty}, {24, kTwenty}})));
}

TEST_F(LogsTest, ASetClockIsRecordedAndHoldsUpNoPoll) {
  host.callbacks.CallbackSetSystemTime = [this](auto&&...) {
    host.now -= 100;
    return true;
  };
  host.now += 100;
  AddTrendLog(10, 6000);
  Add<BACnetStackEventLog>(10);
  Add<BACnetStackTrendLogMultiple>(10);
  host.Run();
  host.Ask("10 06 " + At(0));
  EXPECT_THAT(ReadRange(kTrend), EndsWith(Items({{100, kTwenty}, {0, "9C C2 C8 00 00"}, {0, kTwenty}})));
  EXPECT_THAT(ReadRange(kEvents), EndsWith(Items({{0, "2C C2 C8 00 00"}})));
  EXPECT_THAT(ReadRange(kMultiple), EndsWith(Items({{0, "2C C2 C8 00 00"}})));
}

TEST_F(LogsTest, LoggingTypeAndIntervalFollowEachOther) {
  auto& trend = AddTrendLog(10, 100);
  EXPECT_EQ(host.Write(kTrend, trigger, "11"), "error 2/78");
  EXPECT_EQ(host.Write(kTrend, logInterval, "21 00"), "ok");
  EXPECT_EQ(host.Read(kTrend, loggingType), "91 01");
  EXPECT_EQ(host.Write(kTrend, loggingType, "91 03"), "error 2/37");
  EXPECT_EQ(host.Write(kTrend, loggingType, "91 02"), "ok");
  EXPECT_EQ(host.Write(kTrend, logInterval, "21 64"), "error 2/40");

  const uint32_t before = trend.GetTotalRecordCount();
  host.Advance(100);
  EXPECT_EQ(host.Write(kTrend, trigger, "11"), "ok");
  EXPECT_EQ(trend.GetTotalRecordCount(), before + 1);
  EXPECT_EQ(host.Read(kTrend, trigger), "10");

  Add<BACnetStackTrendLogMultiple>(10);
  EXPECT_EQ(host.Write(kMultiple, loggingType, "91 01"), "error 2/37");
  EXPECT_EQ(host.Write(kMultiple, logInterval, "21 00"), "error 2/37");
}

// COV logging

TEST_F(LogsTest, CovLoggingTakesAChangeOfAtLeastTheIncrement) {
  auto& trend = AddTrendLog(20, 0);
  const auto logs = [&](FakeHost::Value value) {
    const uint32_t before = trend.GetTotalRecordCount();
    Update(std::move(value));
    return trend.GetTotalRecordCount() != before;
  };
  EXPECT_TRUE(logs(20.0f));
  EXPECT_FALSE(logs(20.0f));
  EXPECT_TRUE(logs(20.125f));

  Allow(kInput, covIncrement);
  host.Serve(kInput, covIncrement, 2.0f);
  EXPECT_FALSE(logs(22.0f));
  EXPECT_TRUE(logs(18.0f));

  Allow(kTrend, clientCovIncrement);
  EXPECT_EQ(host.Write(kTrend, clientCovIncrement, "44 BF 00 00 00"), "error 2/37");
  EXPECT_EQ(host.Write(kTrend, clientCovIncrement, "44 3F 00 00 00"), "ok");
  EXPECT_FALSE(logs(18.4f));
  EXPECT_TRUE(logs(18.5f));
  EXPECT_TRUE(logs(NAN));
  EXPECT_FALSE(logs(NAN));
  EXPECT_TRUE(logs(1.0f));

  EXPECT_TRUE(logs(ErrorCode::valueNotInitialized));
  EXPECT_FALSE(logs(ErrorCode::valueNotInitialized));
  EXPECT_TRUE(logs(ErrorCode::readAccessDenied));
  EXPECT_TRUE(logs(1.0f));

  EXPECT_EQ(host.Write(kTrend, clientCovIncrement, "00"), "ok");
  EXPECT_EQ(host.Read(kTrend, clientCovIncrement), "00");
  EXPECT_FALSE(logs(2.0f));
}

TEST_F(LogsTest, TheHostMayDeleteALogThatIsReadingFromIt) {
  AddTrendLog(10, 0);
  host.callbacks.CallbackGetPropertyReal = [this](const PropertyAddress&, float& value, ErrorCode&) {
    value = 1;
    device.DeleteObject(kTrend);
    return true;
  };
  host.Advance(1);
  EXPECT_FALSE(device.ObjectExists(kTrend));
}

// References

TEST_F(LogsTest, AnotherReferencePurgesATrendLog) {
  AddTrendLog(10, 6000);
  host.Advance(1);
  EXPECT_EQ(host.Write(kTrend, logDeviceObjectProperty, "0C 00 00 00 01 19 55 3C 02 00 00 07"), "error 2/45");
  EXPECT_EQ(host.Write(kTrend, logDeviceObjectProperty, "0C 00 00 00 01 19 55"), "ok");
  EXPECT_THAT(ReadRange(kTrend), EndsWith(Items({{1, kTwenty}})));

  EXPECT_EQ(host.Write(kTrend, logDeviceObjectProperty, "0C 00 00 00 09 19 55"), "ok");
  host.Advance(60);
  EXPECT_THAT(ReadRange(kTrend), EndsWith(Items({{1, kPurged}, {61, "8E 91 01 91 1F 8F"}})));
}

TEST_F(LogsTest, ATrendLogMultipleRecordsAFailureInThePlaceOfItsValue) {
  Add<BACnetStackTrendLogMultiple>(10);
  const std::string input = "0C 00 00 00 01 19 55";
  EXPECT_EQ(host.Write(kMultiple, logDeviceObjectProperty, input + " 0C 00 00 00 09 19 55 " + input), "ok");
  host.Advance(1);
  EXPECT_THAT(ReadRange(kMultiple),
              EndsWith(Items({{0, kPurged}, {0, "1E 1C 41 A0 00 00 7E 91 01 91 1F 7F 1C 41 A0 00 00 1F"}})));

  EXPECT_EQ(host.Write(kMultiple, logDeviceObjectProperty, input, {}, 4), "error 2/42");
  EXPECT_EQ(host.Write(kMultiple, logDeviceObjectProperty, "24 FF FF FF FF", {}, 0), "error 3/20");
  EXPECT_EQ(host.Write(kMultiple, logDeviceObjectProperty, "21 02", {}, 0), "ok");
  EXPECT_EQ(host.Write(kMultiple, logDeviceObjectProperty, input, {}, 2), "ok");
  EXPECT_EQ(host.Read(kMultiple, logDeviceObjectProperty), input + " " + input);
}

// A read that aborts leaves no error to record; the run that took the sample says so.
TEST_F(LogsTest, AnAbortedReadIsExplainedByTheRunThatLogsIt) {
  constexpr BACnetObjectIdentifier kStateless{ObjectType::trendLog, 9};
  device.AddObject(kStateless);
  const BACnetDeviceObjectPropertyReference aborting{kStateless.GetObjectType(), kStateless.GetInstance(), enable};
  AddTrendLog(10, 1).SetLogDeviceObjectProperty(aborting);
  host.Advance(1);
  EXPECT_EQ(ReporterOf(log.Take(), "recorded as a DEVICE/OTHER failure"),
            "QVRBACnetStack::BACnetDBDevice::RunTrendLog");

  device.DeleteObject(kTrend);
  Add<BACnetStackTrendLogMultiple>(10).SetLogDeviceObjectPropertyList({aborting});
  host.Advance(1);
  EXPECT_EQ(ReporterOf(log.Take(), "recorded as a DEVICE/OTHER failure"),
            "QVRBACnetStack::BACnetDBDevice::RunTrendLogMultiple");
}

TEST_F(LogsTest, ARemoteReferenceIsRefusedOnceInEachInterval) {
  auto& multiple = Add<BACnetStackTrendLogMultiple>(10);
  multiple.SetLogDeviceObjectPropertyList({InputProperty(presentValue), InputProperty(presentValue, 7)});
  host.Advance(1);
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("does not support trend log multiples of remote device objects"));
  EXPECT_THAT(lines, HasSubstr("::QVRBACnetStack::BACnetDBDevice::RunTrendLogMultiple() in file: "));
  EXPECT_THAT(lines, HasSubstr("::QVRBACnetStack::BACnetDBDevice::Loop() in file: "));
  host.Advance(59);
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(multiple.GetTotalRecordCount(), 0u);
}

TEST_F(LogsTest, ReferencesFollowARenumberedDevice) {
  auto& trend = Add<BACnetStackTrendLog>(10);
  auto& multiple = Add<BACnetStackTrendLogMultiple>(10);
  trend.SetLogDeviceObjectProperty(InputProperty(presentValue, FakeHost::kDevice));
  multiple.SetLogDeviceObjectPropertyList(
      {InputProperty(presentValue), InputProperty(presentValue, FakeHost::kDevice)});
  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 7));
  host.Advance(1);
  EXPECT_EQ(trend.GetRecordCount(), 1u);
  EXPECT_EQ(multiple.GetRecordCount(), 1u);
}

}  // namespace
}  // namespace QVRBACnetStack
