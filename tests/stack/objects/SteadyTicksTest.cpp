#include <gmock/gmock.h>

#include <map>

#include "stack/database/BACnetDBDevice.h"
#include "stack/objects/access/BACnetStackAccessCredential.h"
#include "stack/objects/access/BACnetStackAccessDoor.h"
#include "stack/objects/access/BACnetStackAccessPoint.h"
#include "stack/objects/access/BACnetStackCredentialDataInput.h"
#include "stack/objects/control/BACnetStackAveraging.h"
#include "stack/objects/control/BACnetStackLoadControl.h"
#include "stack/objects/lighting/BACnetStackBinaryLightingOutput.h"
#include "stack/objects/lighting/BACnetStackLightingOutput.h"
#include "stack/objects/logs/BACnetStackEventLog.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/logs/BACnetStackTrendLogMultiple.h"
#include "stack/objects/scheduling/BACnetStackCalendar.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

template <class... States>
void AddOneOfEach(BACnetDBDevice& device, uint32_t instance) {
  (device.AddObjectWithState<States>(instance), ...);
}

// An object of each type that ticks, left to run with nothing asked of it, writes each line at most once: a line
// that comes every tick would fill the log, and no peer's flood limit covers what no peer drives.
TEST(SteadyTicks, WriteNoLineAgainAndAgain) {
  LogCapture log;
  FakeHost host;
  BACnetDBDevice& device = host.AddIpDevice();
  device.SetPropertyEnabled(FakeHost::kDeviceObject, PropertyId::localDate, true);
  device.SetPropertyEnabled(FakeHost::kDeviceObject, PropertyId::localTime, true);
  host.Serve(FakeHost::kDeviceObject, PropertyId::localDate, HostDate{124, 5, 1, 255});
  host.Serve(FakeHost::kDeviceObject, PropertyId::localTime, HostTime{12, 0, 0, 0});
  // As they come.
  AddOneOfEach<BACnetStackCredentialDataInput, BACnetStackNotificationForwarder, BACnetStackCalendar,
               BACnetStackSchedule, BACnetStackLightingOutput, BACnetStackBinaryLightingOutput, BACnetStackTimer,
               BACnetStackAveraging, BACnetStackLoadControl, BACnetStackAccessDoor, BACnetStackAccessCredential,
               BACnetStackAccessPoint>(device, 1);
  device.AddObjectWithState<BACnetStackTrendLog>(1, 10u);
  device.AddObjectWithState<BACnetStackTrendLogMultiple>(1, 10u);
  device.AddObjectWithState<BACnetStackEventLog>(1, 10u);
  // As an owner might leave them: sampling what is not there, every second.
  const BACnetDeviceObjectPropertyReference missing{ObjectType::analogValue, 7, PropertyId::presentValue};
  auto* trendLog = device.AddObjectWithState<BACnetStackTrendLog>(2, 10u);
  trendLog->SetEnable(true);
  trendLog->SetLogInterval(100);
  trendLog->SetLogDeviceObjectProperty(missing);
  auto* averaging = device.AddObjectWithState<BACnetStackAveraging>(2);
  averaging->SetWindow(10, 10);
  averaging->SetObjectPropertyReference(missing);
  host.Advance(5);
  log.Take();

  host.Advance(120);
  std::map<std::string, int> times;
  for (const std::string& line : log.TakeMessages()) ++times[line];
  for (const auto& [line, count] : times) EXPECT_LE(count, 1) << line;
}

}  // namespace
}  // namespace QVRBACnetStack
