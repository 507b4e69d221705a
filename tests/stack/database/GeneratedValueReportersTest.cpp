/*
 * Provokes faults while a host reads, writes or updates values, and checks which method's name the
 * log carries. The fixture builds a device with an output, a lift, two Network Port objects and
 * three logs, then empties the log. The table test runs its cases in turn on that one host:
 * arrange causes the fault, act makes the request, and TakeReporters cuts the method names out of
 * the lines logged since the last take. The last test follows one property, the lift's energy
 * meter, through a good answer and two failures.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/objects/logs/BACnetStackEventLog.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/logs/BACnetStackTrendLogMultiple.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::Contains;

// A value that the device builds from several steps is logged under the method that builds it, whichever helper
// of that method found the fault.
class GeneratedValueReporters : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kOutput{ObjectType::analogOutput, 1};
  static constexpr BACnetObjectIdentifier kMstpPort{ObjectType::networkPort, 4};
  static constexpr BACnetObjectIdentifier kTrend{ObjectType::trendLog, 1};
  static constexpr BACnetObjectIdentifier kMultiple{ObjectType::trendLogMultiple, 1};
  static constexpr BACnetObjectIdentifier kEvents{ObjectType::eventLog, 1};
  static constexpr BACnetObjectIdentifier kLift{ObjectType::lift, 1};
  // A Network Port object that no port of the stack stands behind.
  static constexpr BACnetObjectIdentifier kNoPort{ObjectType::networkPort, 9};

  GeneratedValueReporters() {
    host.AddIpDevice();
    host.Device().AddObject(kOutput);
    host.Device().AddObject(kLift);
    host.Device().SetPropertyEnabled(kLift, energyMeter, true);
    host.Device().AddObject(kNoPort);
    // The cases below read both properties of this object, and with no port behind it neither
    // value can be built.
    for (const PropertyId property : {apduLength, macAddress})
      host.Device().SetPropertyEnabled(kNoPort, property, true);
    host.stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, kMstpPort.GetInstance(), NetworkType::mstp, {});
    // A log of each type: the Trend Log logs the output's value whenever it changes.
    host.Device().AddObjectWithState<BACnetStackEventLog>(kEvents.GetInstance(), 10);
    auto* trend = host.Device().AddObjectWithState<BACnetStackTrendLog>(kTrend.GetInstance(), 10);
    trend->SetLogDeviceObjectProperty({kOutput.GetObjectType(), kOutput.GetInstance(), presentValue});
    // With no interval the log follows changes, which the UpdateValue case below relies on.
    trend->SetLogInterval(0);
    host.Device().AddObjectWithState<BACnetStackTrendLogMultiple>(kMultiple.GetInstance(), 10);
    // The logged reference is made writable so that a write gets as far as the code that sets it.
    for (const BACnetObjectIdentifier sampling : {kTrend, kMultiple}) {
      host.Device().SetPropertyEnabled(sampling, logDeviceObjectProperty, true);
      host.Device().SetPropertyWritable(sampling, logDeviceObjectProperty, true);
    }
    // Drops what the setup logged, so that a test sees just its own lines.
    log.Take();
  }

  // "QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue" and so on, one for each line logged.
  std::vector<std::string> TakeReporters() {
    std::vector<std::string> reporters;
    const std::string lines = log.Take();
    // A logged line starts with "::" and its method's name ends at "()", so "::A::B() text" yields
    // "A::B". Method names hold "::" too, which is why the search for the next line looks for
    // "\n::", starting from inside the current name.
    for (size_t start = lines.find("::"); start != std::string::npos; start = lines.find("\n::", start)) {
      // Steps over the leading colons, and from the second line on over the newline as well.
      start = lines.find_first_not_of(":\n", start);
      reporters.push_back(lines.substr(start, lines.find("()", start) - start));
    }
    return reporters;
  }

  FakeHost host;
  LogCapture log;
};

TEST_F(GeneratedValueReporters, EachFaultIsLoggedUnderTheMethodThatBuildsTheValue) {
  // A callback that is there but answers no, which is a different fault from a missing callback.
  const auto refuse = [](const PropertyAddress&, bool&, ErrorCode&) { return false; };
  const struct {
    // Changes the host before the request. The change is not undone afterwards, so later cases run
    // with it too.
    std::function<void(FakeHost&)> arrange;
    std::function<std::string(FakeHost&)> act;
    // The full name that must be among the reporters, with its namespace but without the
    // parentheses.
    const char* reporter;
  } cases[] = {
      {[](FakeHost& host) { host.callbacks.CallbackGetPropertyBool = nullptr; },
       [](FakeHost& host) { return host.Read(kOutput, currentCommandPriority); },
       "QVRBACnetStack::BACnetDBDevice::BuildCurrentCommandPriority"},
      {[refuse](FakeHost& host) { host.callbacks.CallbackGetPropertyBool = refuse; },
       [](FakeHost& host) { return host.Read(kOutput, presentValue); },
       "QVRBACnetStack::BACnetDBDevice::BuildCommandablePresentValue"},
      {[](FakeHost&) {}, [](FakeHost& host) { return host.Read(kOutput, priorityArray); },
       "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayReal"},
      {[](FakeHost& host) {
         // Claims success and a length of 300 without having written any text. The helper that
         // calls the callback must report this itself.
         host.callbacks.CallbackGetPropertyCharString = [](const PropertyAddress&, LentBuffer& text, ErrorCode&) {
           text.length = 300;
           return true;
         };
       },
       [](FakeHost& host) { return host.Read(kOutput, objectName); },
       "QVRBACnetStack::UseCallbackGetPropertyCharString"},
      {[](FakeHost& host) { host.callbacks.CallbackGetPropertyOctetString = nullptr; },
       [](FakeHost& host) { return host.Read(kMstpPort, macAddress); },
       "QVRBACnetStack::BACnetDBDevice::BuildNetworkPortMACAddress"},
      {[](FakeHost&) {}, [](FakeHost& host) { return host.Read(kNoPort, apduLength); },
       "QVRBACnetStack::BACnetDBDevice::BuildNetworkPortAPDULength"},
      {[](FakeHost&) {}, [](FakeHost& host) { return host.Read(kNoPort, macAddress); },
       "QVRBACnetStack::BACnetDBDevice::BuildNetworkPortMACAddress"},
      // A log's own writes report under the Event Log's write, or the device's for the two Trend Logs.
      {[](FakeHost&) {}, [](FakeHost& host) { return host.Write(kEvents, recordCount, "21 05"); },
       "QVRBACnetStack::BACnetStackEventLog::SetEventLogProperty"},
      {[](FakeHost&) {}, [](FakeHost& host) { return host.Write(kTrend, recordCount, "21 05"); },
       "QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue"},
      {[](FakeHost&) {},
       [](FakeHost& host) {
         return host.Write(kTrend, logDeviceObjectProperty, "0C 00 40 00 01 19 55 3C 02 00 00 07");
       },
       "QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue"},
      {[](FakeHost&) {},
       [](FakeHost& host) {
         // The clock is gone just for the update. The Trend Log that follows the output has to
         // record the change and cannot get a time for it, and this is reported under the update
         // that set it off, not under a read or write. The clock goes back straight afterwards.
         const auto now = std::exchange(host.callbacks.CallbackGetSystemTime, nullptr);
         host.stack.UpdateValue(FakeHost::kDevice, kOutput, presentValue);
         host.callbacks.CallbackGetSystemTime = now;
         return "";
       },
       "QVRBACnetStack::BACnetInterface::UpdateValue"},
      {[](FakeHost& host) { host.callbacks.CallbackGetSystemTime = nullptr; },
       [](FakeHost& host) { return host.Read(FakeHost::kDeviceObject, activeCovSubscriptions); },
       "QVRBACnetStack::BACnetDBDevice::BuildActiveCOVSubscriptions"},
      {[](FakeHost&) {}, [](FakeHost& host) { return host.Write(kMultiple, logInterval, "21 01"); },
       "QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue"},
      {[](FakeHost&) {},
       [](FakeHost& host) { return host.Read(FakeHost::kDeviceObject, activeCovMultipleSubscriptions); },
       "QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue"},
  };
  // The order of the cases matters, because a callback that one of them removed or replaced stays
  // that way for those after it. Taking the reporters empties the log, so a line from one case
  // cannot satisfy the next.
  for (const auto& [arrange, act, reporter] : cases) {
    arrange(host);
    const std::string answer = act(host);
    // Other methods may log about the same fault, so the expected one need not be alone. The
    // answer is printed on failure to show what the request returned.
    EXPECT_THAT(TakeReporters(), Contains(reporter)) << answer;
  }
}

// A lift or escalator that no other object meters asks the host for its Energy_Meter itself.
TEST_F(GeneratedValueReporters, ALiftAsksTheHostForItsEnergyMeter) {
  host.Serve(kLift, energyMeter, 12.5f);
  // A REAL is its tag 44 and the four octets of the float: 12.5 is 41 48 00 00.
  EXPECT_EQ(host.Read(kLift, energyMeter), "44 41 48 00 00");
  // First no callback at all, then one that refuses. The two faults have different texts, so both
  // reads can share one look at the log, and both must name the same method.
  const auto serve = std::exchange(host.callbacks.CallbackGetPropertyReal, nullptr);
  host.Read(kLift, energyMeter);
  host.callbacks.CallbackGetPropertyReal = [](const PropertyAddress&, float&, ErrorCode&) { return false; };
  host.Read(kLift, energyMeter);
  const std::string lines = log.Take();
  for (const char* line : {"CallbackGetPropertyReal does not exist",
                           "failed to get the energy meter value from the "
                           "callback"}) {
    EXPECT_EQ(ReporterOf(lines, line), "QVRBACnetStack::BACnetDBDevice::BuildLiftOrEscalatorEnergyMeter") << line;
  }
  host.callbacks.CallbackGetPropertyReal = serve;
}

}  // namespace
}  // namespace QVRBACnetStack
