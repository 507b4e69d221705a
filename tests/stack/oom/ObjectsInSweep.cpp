/*
 * Builds a host with a device that holds one object of a chosen type, and the frames by which a
 * peer reads and writes that object, for the out-of-memory sweeps. A table pairs each object type
 * with a function that puts the object in a device and tells whether it is there. The device is
 * made first, then the row's function runs on it, and the traffic of the set-up is dropped so that
 * a test sees only its own. Frames are assembled octet by octet and reach the host either at once
 * or through its queue.
 */
#include "stack/oom/ObjectsInSweep.h"

#include <algorithm>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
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
#include "stack/oom/HostInSweep.h"
#include "stack/profile/ObjectProfile.h"
#include "stack/reporting/events/BACnetStackAlertEnrollmentObject.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"
#include "stack/reporting/notification/BACnetStackNotificationClass.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

template <class State, class... Arguments>
StateRow Row(Arguments... arguments) {
  // The lambda holds its own copy of the arguments, so one row can add its object to any number of
  // devices.
  return {State::kObjectType, [=](BACnetDBDevice& device, uint32_t instance) {
            return device.AddObjectWithState<State>(instance, arguments...) != nullptr;
          }};
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its rows stay valid.
const std::vector<StateRow>& StateRows() {
  static const std::vector<StateRow> rows = {
      Row<BACnetStackAccessCredential>(),
      Row<BACnetStackAccessDoor>(),
      Row<BACnetStackAccessPoint>(),
      Row<BACnetStackAccessRights>(),
      Row<BACnetStackAccessUser>(),
      Row<BACnetStackAccessZone>(),
      Row<BACnetStackCredentialDataInput>(),
      Row<BACnetStackAveraging>(),
      Row<BACnetStackLoadControl>(60u, 100.0f),
      Row<BACnetStackProgram>(),
      Row<BACnetStackChannel>(),
      Row<BACnetStackGroup>(),
      Row<BACnetStackLifeSafetyObject>(),
      Row<BACnetStackLifeSafetyZone>(),
      Row<BACnetStackBinaryLightingOutput>(),
      Row<BACnetStackLightingOutput>(),
      Row<BACnetStackEventLog>(10u),
      Row<BACnetStackTrendLog>(10u),
      Row<BACnetStackTrendLogMultiple>(10u),
      Row<BACnetStackCalendar>(),
      Row<BACnetStackSchedule>(),
      Row<BACnetStackTimer>(),
      Row<BACnetStackAlertEnrollmentObject>(),
      Row<BACnetStackEventEnrollmentObject>(),
      Row<BACnetStackNotificationClass>(),
      Row<BACnetStackNotificationForwarder>(),
      {ObjectType::networkPort,
       [](BACnetDBDevice& device, uint32_t instance) {
         // This row adds nothing: it only finds the port, which must be in the device before the
         // row runs.
         return device.FindState({ObjectType::networkPort, instance}) != nullptr;
       }},
  };
  return rows;
}

// The type must have a row, as the search result is dereferenced without a check for the end.
const StateRow& StateRowOf(ObjectType type) { return *std::ranges::find(StateRows(), type, &StateRow::type); }

std::shared_ptr<FakeHost> MakeDeviceWith(const StateRow& row) {
  auto host = std::make_shared<FakeHost>();
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  host->AcceptWrites();
  device.SetPropertyEnabled(FakeHost::kDeviceObject, PropertyId::localDate, true);
  device.SetPropertyEnabled(FakeHost::kDeviceObject, PropertyId::localTime, true);
  // The clock stands still, so what depends on it reads the same in each run. The 255 leaves the
  // day of the week unspecified.
  host->Serve(FakeHost::kDeviceObject, PropertyId::localDate, HostDate{124, 5, 1, 255});
  host->Serve(FakeHost::kDeviceObject, PropertyId::localTime, HostTime{12, 0, 0, 0});
  // A failed expectation marks the test as failed but does not stop here: the host is still
  // returned.
  EXPECT_TRUE(row.add(device, kInstance)) << static_cast<unsigned>(row.type);
  const BACnetObjectIdentifier object(row.type, kInstance);
  if (const ObjectProfile* profile = ObjectProfile::Of(row.type)) {
    profile->Profiles().ForEach([&](PropertyId property, const BACnetPropertyProfile&) {
      // The profile's list can name properties that this type does not have, and those are passed
      // over. The rest are made writable, even where a test must then turn one off again.
      if (!profile->Has(property)) return;
      device.SetPropertyEnabled(object, property, true);
      device.SetPropertyWritable(object, property, true);
    });
  }
  // Lets the set-up's work finish and drops what it sent, so that the next frames taken belong to
  // the test.
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

FakeHost::Frame FromAPeer(uint8_t service, const std::string& parameters, uint8_t invokeId) {
  // BVLC header with its length still zero, NPDU that expects a reply, then a confirmed request,
  // unsegmented, that accepts APDUs of up to 1476 octets.
  std::vector<uint8_t> octets = Hex("81 0A 00 00 01 04 00 05");
  octets.push_back(invokeId);
  octets.push_back(service);
  const std::vector<uint8_t> rest = Hex(parameters);
  octets.insert(octets.end(), rest.begin(), rest.end());
  // The BVLC length counts the whole frame, high octet first, so it is set last. Ten octets of
  // header and nine of parameters make 19, written 00 13.
  octets[2] = static_cast<uint8_t>(octets.size() >> 8);
  octets[3] = static_cast<uint8_t>(octets.size());
  return {.octets = std::move(octets),
          .peer = Hex(FakeHost::kPeerIpAddress),
          .localEndpoint = Hex(FakeHost::kOwnIpAddress)};
}

// The identifier goes out high octet first: File 1 gives 0C 02 80 00 01. The list between 1E and
// 1F holds one reference, property 8, which stands for all properties.
FakeHost::Frame ReadingAllOf(BACnetObjectIdentifier object) {
  return FromAPeer(static_cast<uint8_t>(ConfirmedService::readPropertyMultiple),
                   "0C " +
                       ToHex(std::vector<uint8_t>{
                           static_cast<uint8_t>(object.GetRaw() >> 24), static_cast<uint8_t>(object.GetRaw() >> 16),
                           static_cast<uint8_t>(object.GetRaw() >> 8), static_cast<uint8_t>(object.GetRaw())}) +
                       " 1E 09 08 1F");
}

std::string ReadAllOf(FakeHost& host, BACnetObjectIdentifier object) {
  const FailingAllocator::Pause pause;
  // Frames sent earlier are dropped, or they would be returned together with this answer.
  host.TakeSent();
  host.Receive(ReadingAllOf(object));
  return host.TakeApdus();
}

// Queues the writes without running the host, which is left to the caller. With no profile for the
// type, nothing is queued.
void QueueWritesOfWhatItReads(FakeHost& host, BACnetObjectIdentifier object) {
  const ObjectProfile* profile = ObjectProfile::Of(object.GetObjectType());
  if (!profile) return;
  std::vector<std::pair<PropertyId, std::string>> values;
  profile->Profiles().ForEach([&](PropertyId property, const BACnetPropertyProfile&) {
    // Object_Identifier is left out, so the object is not asked to change its identity.
    if (!profile->Has(property) || property == PropertyId::objectIdentifier) return;
    std::string value = host.Read(object, property);
    // Only text made of hex digits and spaces, such as 91 01, can be put in a frame. An empty
    // result or one with any other character is skipped.
    if (value.empty() || value.find_first_not_of("0123456789ABCDEF ") != std::string::npos) return;
    values.emplace_back(property, std::move(value));
  });
  // The reads above leave their own answers among the sent frames; these go before the writes are
  // queued.
  host.TakeSent();
  uint8_t invokeId = 0;
  for (const auto& [property, value] : values) {
    // Invoke IDs count from 1, so that each answer can be matched to its write; they stay distinct
    // for up to 255 writes. No priority follows the value.
    host.Queue(FromAPeer(static_cast<uint8_t>(ConfirmedService::writeProperty),
                         PropertyReferenceHex(object, property) + " 3E " + value + " 3F", ++invokeId));
  }
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
