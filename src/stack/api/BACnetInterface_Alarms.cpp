// The tick's share of event reporting. With nothing marked or waiting it neither allocates nor calls the host.

#include <set>
#include <tuple>

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"

namespace QVRBACnetStack {
namespace {

struct DueCheck {
  BACnetDBDevice* device;
  BACnetObjectIdentifier object;
  PropertyId property;
};

// The properties whose transitions wait for a time delay: first those of objects, then those that only Event
// Enrollments wait for. One check of a property serves all that monitor it.
std::vector<DueCheck> CollectTimeDelayChecks(std::list<BACnetDBDevice>& devices) {
  std::vector<DueCheck> checks;
  std::set<std::tuple<uint32_t, BACnetObjectIdentifier, PropertyId>> listed;
  const auto list = [&](BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property) {
    if (listed.emplace(device.GetDeviceInstance(), object, property).second)
      checks.push_back({&device, object, property});
  };

  for (BACnetDBDevice& device : devices) {
    for (const BACnetObjectIdentifier object : device.GetPendingAlarmAndEventQueue()) {
      const auto property = BACnetEventAlgorithm::GetMonitoredValueProperty(object.GetObjectType());
      if (property) list(device, object, *property);
    }
  }
  for (BACnetDBDevice& device : devices) {
    for (auto [identifier, enrollment] : device.GetStates<BACnetStackEventEnrollmentObject>()) {
      if (!enrollment.IsTimeDelayPending()) continue;
      const auto object = enrollment.GetMonitoredLocalObject(device.GetDeviceInstance());
      if (object) list(device, *object, enrollment.GetObjectPropertyReference().GetPropertyIdentifier());
    }
  }
  return checks;
}

}  // namespace

void BACnetInterface::CheckForAlarms(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property) {
  BACnetBusinessLogic::CheckForAlarmsAndEvents(callbacks_, device, *dataLinkLayer_, object, property);
}

void BACnetInterface::CheckChangedLogs() {
  for (const ChangedLog& log : changedLogs_) {
    BACnetDBDevice* device = database_->GetDBDevice(log.deviceInstance);
    if (device) CheckForAlarms(*device, log.object, PropertyId::totalRecordCount);
  }
}

void BACnetInterface::RunMarkedEvaluations() {
  for (BACnetDBDevice& device : database_->GetDevices()) {
    for (const BACnetObjectIdentifier object : device.TakePendingReliabilityEvaluations()) {
      CheckForAlarms(device, object, PropertyId::reliability);
    }
    for (const BACnetObjectIdentifier object : device.TakeEventReevaluations()) {
      const auto property = BACnetFaultAlgorithm::GetMonitoredValueProperty(object.GetObjectType());
      if (property) CheckForAlarms(device, object, *property);
    }
  }
}

void BACnetInterface::RunTimeDelays() {
  using Ticking = ReportsAs<"QVRBACnetStack::BACnetInterface::Tick">;
  std::vector<DueCheck> checks;
  if (!TryAllocate([&] { checks = CollectTimeDelayChecks(database_->GetDevices()); })) Ticking().Error("Out of memory");
  for (const DueCheck& check : checks) CheckForAlarms(*check.device, check.object, check.property);
}

}  // namespace QVRBACnetStack
