// The objects that keep a state of their own, each made on a device with every property of its type enabled, and
// driven through a read of all its properties, a write of each, its ticks, its renumbering and its deletion; and each
// fault algorithm, made from its parameters and fed values. Each runs once with each of its allocations failing in turn
// (or a share of them, chosen by the seed that the run prints): no exception may leave the stack, and the first line
// that a failure writes is the convention's "Out of memory" or its owner's own words.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/objects/access/BACnetStackAccessCredential.h"
#include "stack/objects/access/BACnetStackAccessDoor.h"
#include "stack/objects/access/BACnetStackAccessPoint.h"
#include "stack/objects/access/BACnetStackAccessRights.h"
#include "stack/objects/access/BACnetStackAccessUser.h"
#include "stack/objects/access/BACnetStackAccessZone.h"
#include "stack/objects/access/BACnetStackCredentialDataInput.h"
#include "stack/objects/control/BACnetStackAveraging.h"
#include "stack/objects/control/BACnetStackLoadControl.h"
#include "stack/objects/control/BACnetStackProgram.h"
#include "stack/objects/groups/BACnetStackChannel.h"
#include "stack/objects/groups/BACnetStackGroup.h"
#include "stack/objects/life_safety/BACnetStackLifeSafetyObject.h"
#include "stack/objects/life_safety/BACnetStackLifeSafetyZone.h"
#include "stack/objects/lighting/BACnetStackBinaryLightingOutput.h"
#include "stack/objects/lighting/BACnetStackLightingOutput.h"
#include "stack/objects/logs/BACnetStackEventLog.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/logs/BACnetStackTrendLogMultiple.h"
#include "stack/objects/scheduling/BACnetStackCalendar.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/ObjectsInSweep.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/profile/ObjectProfile.h"
#include "stack/reporting/events/BACnetStackAlertEnrollmentObject.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"
#include "stack/reporting/notification/BACnetStackNotificationClass.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "support/FakeHost.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class ObjectsOutOfMemory : public OutOfMemory {};

// What is done to the object while memory runs out, after `prepare`, with every allocation succeeding, readied it.
struct Driving {
  std::string_view what;
  std::function<void(FakeHost&, BACnetObjectIdentifier)> prepare;
  std::function<void(FakeHost&, BACnetObjectIdentifier)> act;
};

const Driving kDrivings[] = {
    {"a read of all its properties",
     [](FakeHost& host, BACnetObjectIdentifier object) { host.Queue(ReadingAllOf(object)); },
     {}},
    {"a write of each property with the value that it reads", QueueWritesOfWhatItReads, {}},
    {"its ticks over a minute", {}, [](FakeHost& host, BACnetObjectIdentifier) { host.Advance(61); }},
    {"its renumbering and then the device's",
     {},
     [](FakeHost& host, BACnetObjectIdentifier object) {
       host.Device().UpdateObjectIdentifier(object, {object.GetObjectType(), kInstance + 1});
       host.stack.UpdateDeviceInstance(FakeHost::kDevice, FakeHost::kDevice + 1);
     }},
    {"its deletion", {}, [](FakeHost& host, BACnetObjectIdentifier object) { host.Device().DeleteObject(object); }},
};

TEST_F(ObjectsOutOfMemory, ObjectStates) {
  std::vector<Operation> operations;
  for (const StateRow& row : StateRows()) {
    for (const Driving& driving : kDrivings) {
      const BACnetObjectIdentifier object(row.type, kInstance);
      operations.push_back(
          {"object type " + std::to_string(static_cast<unsigned>(row.type)) + ", " + std::string(driving.what),
           [row, driving, object] {
             auto host = MakeDeviceWith(row);
             if (driving.prepare) {
               const FailingAllocator::Pause pause;
               driving.prepare(*host, object);
             }
             return Trial{[host, act = driving.act, object] {
               if (act) act(*host, object);
               host->Run();
             }};
           }});
    }
  }
  Sweep([&] { return operations; });
}

// Each fault algorithm, made from its Fault_Parameters, fed values of every kind that an object may show, its
// parameters built again and reset.
TEST_F(ObjectsOutOfMemory, FaultAlgorithms) {
  const std::string_view kValues[] = {"44 42 D2 00 00", "44 42 48 00 00", "21 07",
                                      "91 05",          "91 01",          "75 0A 00 50 20 41 4C 41 52 4D 20 33",
                                      "71 00",          "82 04 40",       "82 06 00",
                                      "91 02 91 05",    "21 01 21 02",    "11"};
  const auto values = std::make_shared<std::vector<BACnetAbstractSyntaxType>>();
  for (const std::string_view hex : kValues) {
    BACnetAbstractSyntaxType& value = values->emplace_back();
    BACnetStackErrorContainer error;
    value.Decode(Hex(hex), error);
    value.SetValid(true);
  }
  const auto flags = std::make_shared<BACnetAbstractSyntaxType>(TryMake<BACnetStatusFlags>(false, false, false, false));
  std::vector<Operation> operations;
  for (const std::string_view hex : kFaultParameterSamples) {
    const auto parameters = std::make_shared<BACnetFaultParameter>(Decoded<BACnetFaultParameter>(hex));
    operations.push_back({"fault parameters " + std::string(hex), [parameters, values, flags] {
                            return Trial{[parameters, values, flags] {
                              const BACnetFaultParameterBase* arm = parameters->GetParameter();
                              auto algorithm = BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(
                                  arm ? arm->GetFaultType() : FaultType::none);
                              if (!algorithm || (arm && !algorithm->ApplyFaultParameters(*arm))) return;
                              BACnetFaultAlgorithm::EventValues eventValues;
                              for (const BACnetAbstractSyntaxType& value : *values) {
                                algorithm->Run({value, ObjectType::analogInput, flags.get()}, &eventValues);
                              }
                              BACnetFaultParameter readBack;
                              algorithm->BuildFaultParameters(readBack);
                              algorithm->Reset();
                            }};
                          }});
  }
  Sweep([&] { return operations; });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
