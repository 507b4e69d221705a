// A device's database and the business logic over it, as the host, the services and the tick call them, with each
// allocation failing in turn: the device's objects, properties, services, states and settings, the stack's own store of
// values, the Network Ports' activation, the property profiles, and the queries and writes of the business logic. A
// call that answers that it succeeded leaves what it says it did.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/BbmdActivation.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/database/ports/SelectedPorts.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/mstp/BACnetStackSubordinateProxy.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/NetworkPortParameters.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/profile/BACnetDBPropertyProfile.h"
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Exercises a device's database, the activation of Network Port changes and the business logic,
// and holds the stack to what it answers. Most entries are a Call, an act and a check on a host
// that serves a small device. Calling wraps it in a trial with a fresh host and runs the check
// just when the act answered true, so giving up for lack of memory is accepted and a false claim
// of success is not. The two activations build their own hosts, because they need changes already
// pending. Results cast to void are queries made for their own sake, to be run with memory
// failing.
class OutOfMemoryOfDatabase : public OutOfMemory {};

constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};
// This identifier and the next are not among the objects that MakeDevice adds, so an act can add
// and renumber them without a clash.
constexpr BACnetObjectIdentifier kOther{ObjectType::analogValue, 2};
constexpr BACnetObjectIdentifier kRenumbered{ObjectType::analogValue, 3};
constexpr BACnetObjectIdentifier kOutput{ObjectType::binaryOutput, 1};

// A device on BACnet/IP with an Analog Value and a Binary Output, whose host serves their values and takes writes.
std::shared_ptr<FakeHost> MakeDevice() {
  auto host = std::make_shared<FakeHost>();
  // Held to the end of the function, so the set-up below cannot run out of memory and a trial
  // starts from a whole device.
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  host->AcceptWrites();
  EXPECT_TRUE(device.AddObject(kValue) && device.AddObject(kOutput));
  // These values are what the business logic's entry reads back by datatype: a REAL, a bit string
  // and enumerations.
  host->Serve(kValue, PropertyId::presentValue, 21.5f);
  host->Serve(kValue, PropertyId::statusFlags, FakeHost::Bits{{0, 0, 0, 0}});
  host->Serve(kOutput, PropertyId::presentValue, FakeHost::Enumerated{1});
  host->Serve(kOutput, PropertyId::polarity, FakeHost::Enumerated{0});
  // Lets the device do what it does on starting and drops what it sent, so that neither mixes with
  // the call of the trial.
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// Its instance is the 2 with which the port is added below, and the two must stay the same.
constexpr BACnetObjectIdentifier kMstpPort{ObjectType::networkPort, 2};

// A device whose MS/TP port on network 7 has a new Max_Info_Frames and network number waiting to be activated.
std::shared_ptr<FakeHost> MakeDeviceWithPendingPort() {
  auto host = std::make_shared<FakeHost>();
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  host->AcceptWrites();
  // Any arguments are taken and the answer is true, so a request to reinitialise the device does
  // not hold back the activation.
  host->callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
  const NetworkPortParameters parameters{.networkNumber = 7, .networkNumberQuality = NetworkNumberQuality::learned};
  EXPECT_TRUE(host->stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, 2, NetworkType::mstp, parameters));
  host->Serve(kMstpPort, PropertyId::maxInfoFrames, 1u);
  // Both changes wait on the same port, one that the host is told and one that moves the port to
  // another network. Each property is enabled and made writable before its write, which must be
  // answered "ok" or there would be nothing to activate.
  for (const auto& [property, value] :
       {std::pair{PropertyId::maxInfoFrames, "21 02"}, std::pair{PropertyId::networkNumber, "21 08"}}) {
    device.SetPropertyEnabled(kMstpPort, property, true);
    device.SetPropertyWritable(kMstpPort, property, true);
    EXPECT_EQ(host->Write(kMstpPort, property, value), "ok");
  }
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// Dereferences the lookup without a test, so it may be used only while the device is there under
// its usual number. The entries that renumber or delete the device ask the database instead and
// compare with null.
BACnetDBDevice& DeviceOf(FakeHost& host) { return *host.stack.GetDatabase().GetDBDevice(FakeHost::kDevice); }

// Each call of the host or the services, on a device of its own, with what it must leave when it answers true.
struct Call {
  std::string name;
  // Answers true only if the steps it vouches for succeeded. A false answer ends the trial with no
  // complaint, so an act must not answer true for a step whose success it did not see, if its
  // check relies on that step.
  std::function<bool(FakeHost&)> act;
  // An empty string is a pass and any other text is the complaint. The default passes, for entries
  // that have nothing lasting to look at.
  std::function<std::string(FakeHost&)> check = [](FakeHost&) { return std::string(); };
};

// The counterpart of the Trial type's two halves: the first closure acts, the second judges.
Operation Calling(const Call& call) {
  return {call.name, [call] {
            // Made anew in each trial, so an object added or a setting left by one run is not
            // there in the next.
            auto host = MakeDevice();
            // Starts false, so the check is skipped unless the act ran to its end and said true.
            // It is shared because the two closures hold separate copies of their captures.
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = call.act(*host); },
                         [=]() -> std::string { return *answer ? call.check(*host) : std::string(); }};
          }};
}

// Turns a condition into the form that a check returns: nothing when it holds, the complaint when
// it does not.
std::string Expect(bool holds, const char* what) { return holds ? std::string() : std::string(what); }

TEST_F(OutOfMemoryOfDatabase, DeviceDatabase) {
  using enum PropertyId;
  const std::vector<Call> calls = {
      {"an object added, renumbered and deleted",
       [](FakeHost& host) {
         BACnetDatabase& database = host.stack.GetDatabase();
         BACnetDBDevice& device = DeviceOf(host);
         // The second step runs only after the first succeeded. When either fails the act answers
         // false, and the check does not ask whether an object was left behind.
         if (!device.AddObject(kOther) || !device.UpdateObjectIdentifier(kOther, kRenumbered)) return false;
         (void)device.GetHighestObjectInstanceOfObjectType(ObjectType::analogValue);
         (void)device.IsObjectDeletable(kRenumbered);
         (void)device.IsObjectTypeSupported(ObjectType::analogValue);
         (void)database.ObjectExists(FakeHost::kDevice, kRenumbered);
         // Deletes through the device, while the next line deletes through the database, so both
         // ways are covered. Renumbering freed the first identifier, which is why it can be added
         // again there.
         device.DeleteObject(kRenumbered);
         return device.AddObject(kOther) && database.DeleteObject(FakeHost::kDevice, kOther);
       },
       [](FakeHost& host) {
         // Both identifiers are looked for, since the object has carried each of them in turn.
         const BACnetDBDevice& device = DeviceOf(host);
         return Expect(!device.ObjectExists(kOther) && !device.ObjectExists(kRenumbered), "an object stays");
       }},
      {"the device renumbered and back",
       [](FakeHost& host) {
         BACnetDatabase& database = host.stack.GetDatabase();
         // The way back runs only if the way out succeeded, and it has to name the device by 7. A
         // failure between the two leaves the device at 7 and answers false, so the check does not
         // look for it under its old number.
         return database.UpdateDeviceInstance(FakeHost::kDevice, 7) &&
                database.UpdateDeviceInstance(7, FakeHost::kDevice);
       },
       [](FakeHost& host) {
         return Expect(host.stack.GetDatabase().GetDBDevice(FakeHost::kDevice) != nullptr, "the device is gone");
       }},
      {"a second device added and deleted",
       [](FakeHost& host) {
         // The answer comes from a lookup after the deletion. With the device gone, DeviceOf must
         // not be called, and the entry has no check.
         host.stack.GetDatabase().DeleteDevice(FakeHost::kDevice);
         return host.stack.GetDatabase().GetDBDevice(FakeHost::kDevice) == nullptr;
       }},
      {"the properties of an object and of its type",
       [](FakeHost& host) {
         BACnetDatabase& database = host.stack.GetDatabase();
         BACnetDBDevice& device = DeviceOf(host);
         // The results are gathered with &= and not with &&, so every setter runs even when an
         // earlier one has failed, and one failure is enough to make the answer false.
         bool isSet =
             database.SetPropertyByObjectTypeEnabled(FakeHost::kDevice, ObjectType::analogValue, description, true);
         isSet &=
             database.SetPropertyByObjectTypeWritable(FakeHost::kDevice, ObjectType::analogValue, description, true);
         isSet &= device.SetPropertySubscribable(kValue, presentValue, true);
         BACnetStackObjectSetting* setting = device.GetObjectTypeSetting(ObjectType::analogValue);
         // A setting that is not found ends the act with false, before the pointer is used.
         if (!setting) return false;
         (void)setting->SetPropertyByObjectTypeWritable(ObjectType::analogValue, presentValue, true);
         (void)setting->FindProfile(description);
         (void)setting->GetPropertySubscribable(description);
         (void)setting->HasSubscribableProperty();
         (void)device.GetDBObject(kValue);
         // One profile is filled by several of the queries below. What they put in it is not read.
         BACnetPropertyProfile profile;
         (void)device.GetPropertyDescriptor(kValue, presentValue, profile);
         (void)device.IsPropertyAnArray(kValue, priorityArray);
         (void)device.IsPropertyEnabled(kValue, description);
         (void)device.IsPropertySubscribable(kValue, presentValue);
         (void)device.IsObjectSubscribable(kValue);
         (void)device.IsIntrinsicReportingProperty(kValue, highLimit);
         BACnetStackErrorContainer error;
         (void)device.ObjectAndPropertyExists(kValue, fileSize, false, false, error);
         (void)device.ObjectAndPropertyExists(kValue, presentValue, true, false, error);
         std::set<PropertyId> required;
         (void)BACnetDBPropertyProfile::GetListOfRequiredProperties(ObjectType::analogValue, required);
         (void)BACnetDBPropertyProfile::GetPropertyProfile(ObjectType::analogValue, presentValue, profile);
         return isSet;
       },
       [](FakeHost& host) {
         // The property was enabled for the type and is asked of an object, so this also shows
         // that a setting of the type reaches its objects.
         const BACnetDBDevice& device = DeviceOf(host);
         return Expect(
             device.IsPropertyEnabled(kValue, description) && device.IsPropertySubscribable(kValue, presentValue),
             "a property that it enabled is not");
       }},
      {"a value that the stack stores",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         // Both values are made before either is stored, and a null from either ends the act while
         // the store is still untouched.
         auto value = TryMake<BACnetAbstractSyntaxType>();
         auto again = TryMake<BACnetAbstractSyntaxType>();
         if (!value || !again) return false;
         // The value must be filled before it is moved, which the order of the || operands
         // ensures. After the move the local pointer is empty, so the replacement needs the second
         // value.
         if (!value->Emplace<BACnetPrimitiveUINT>(7u) ||
             !device.AddValueToStoreInDB(kValue, covIncrement, std::move(value))) {
           return false;
         }
         if (!again->Emplace<BACnetPrimitiveUINT>(8u)) return false;
         // Replaces the stored 7 with 8 and looks it up again. True therefore means that a value
         // was there at that moment, and the check asks for it once more.
         return device.SetStoredDBValue(kValue, covIncrement, std::move(again)) &&
                device.GetStoredDBValue(kValue, covIncrement) != nullptr;
       },
       [](FakeHost& host) {
         return Expect(DeviceOf(host).GetStoredDBValue(kValue, covIncrement), "the value is lost");
       }},
      {"services enabled and asked",
       [](FakeHost& host) {
         BACnetDatabase& database = host.stack.GetDatabase();
         BACnetDBDevice& device = DeviceOf(host);
         // One service is enabled through the database, by the device's number, and the other on
         // the device itself. Either refusal answers false.
         if (!database.SetServiceEnabled(FakeHost::kDevice, ServicesSupported::subscribeCov, true) ||
             !device.SetServiceEnabled(ServicesSupported::writeProperty, true)) {
           return false;
         }
         (void)database.IsConfirmedServiceSupported(ConfirmedService::subscribeCov);
         (void)database.IsUnconfirmedServiceSupported(UnconfirmedService::whoIs);
         (void)device.IsConfirmedServiceSupported(ConfirmedService::writeProperty);
         (void)device.IsUnconfirmedServiceSupported(UnconfirmedService::whoHas);
         return true;
       },
       [](FakeHost& host) {
         // Asks the device about the service that was enabled through the database, so it also
         // shows that the two agree.
         return Expect(DeviceOf(host).IsConfirmedServiceSupported(ConfirmedService::subscribeCov),
                       "a service that it enabled is not");
       }},
      {"communication control, status, backup and time",
       [](FakeHost& host) {
         BACnetDatabase& database = host.stack.GetDatabase();
         BACnetDBDevice& device = DeviceOf(host);
         (void)device.SetDeviceCommunicationControlForDuration(EnableDisable::disableInitiation, 5, host.callbacks);
         (void)device.HasDeviceCommunicationControlExpired(host.callbacks);
         (void)database.IsAnyDeviceCommunicationControlActive();
         (void)device.SetDeviceCommunicationControl(EnableDisable::enable);
         (void)device.SetSystemStatus(DeviceStatus::nonOperational);
         (void)device.SetBackupAndRestoreState(BackupState::preparingForBackup);
         // Comes after the backup state was set above, so that there is a procedure under way to
         // abandon.
         device.AbandonBackupOrRestoreProcedure(host.callbacks);
         (void)device.LocalTimeFromUtc(1'714'564'800, host.callbacks);
         return true;
       }},
      {"ports, proxies and the interface",
       [](FakeHost& host) {
         BACnetDatabase& database = host.stack.GetDatabase();
         BACnetDBDevice& device = DeviceOf(host);
         // The device is given the interface before the queries and the port's creation that
         // follow.
         device.SetInterface(host.stack);
         device.SetDeviceAddressProxyEnabled(true);
         (void)database.IsAnySubordinateProxyEnabled();
         (void)database.IsAnySCNetworkPortOutOfService();
         (void)device.IsAnySubordinateProxyEnabled();
         (void)device.IsAnySCNetworkPortOutOfService();
         (void)device.IsNetworkPortOutOfService(FakeHost::kIpPort, host.callbacks);
         (void)device.MakeNetworkNumbersWritable();
         (void)device.IsConfigurationFile({ObjectType::file, 1});
         BACnetStackSubordinateProxy& proxy = database.GetSubordinateProxy();
         // A value-initialised key, which stands for a request that the proxy did not send. Both
         // the question of ownership and the abort below are therefore asked about a stranger.
         const SentConfirmedRequestKey unknown{};
         (void)proxy.OwnsRequest(unknown);
         proxy.TakeOwnAbort(unknown, AbortReason::other);
         (void)(BACnetStackSubordinateProxy::Requester{} == BACnetStackSubordinateProxy::Requester{});
         proxy.NoteWhoIsOnPort(database, FakeHost::kIpPort, BACnetWhoIsRequest(), {}, 0);
         // Lives until the act returns, and the return expression is evaluated before it is
         // destroyed, so the Ethernet port is created while the guard is held.
         const NetworkPortActiveValuesGuard guard(device);
         return device.EnableNetworkPortEthernetProperties(9, {.protocolLevel = ProtocolLevel::physical});
       },
       [](FakeHost& host) {
         // Instance 9 is the one given to the call whose answer the act returned, so a true answer
         // without the port is caught here.
         return Expect(DeviceOf(host).ObjectExists({ObjectType::networkPort, 9}), "the Ethernet port is missing");
       }},
      {"states and pending evaluations",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         // From here on the entry fills the device's queues and then empties them, so the calls
         // that take or remove have something to find.
         device.ReportChange(kValue, presentValue);
         const BACnetUnconfirmedEventNotificationRequest notification;
         device.OfferLocalNotificationToForwarders(notification, host.callbacks, 0);
         device.OfferEventNotificationToForwarders(true, notification, nullptr, host.callbacks, 0);
         (void)device.FindState(kValue);
         (void)device.FindAlarmAndEventState(kValue);
         (void)device.GetAlarmAndEventObject(kValue);
         // Walking the range is the point; the entries themselves are not used.
         for (const auto& entry : device.GetAlarmAndEventObjects()) (void)entry;
         (void)device.AddAlarmAndEventToPendingQueue(kValue);
         device.RemoveAlarmAndEventFromPendingQueue(kValue);
         device.AddPendingReliabilityEvaluation(kValue);
         device.QueueEventReevaluation(kOutput);
         (void)device.TakePendingReliabilityEvaluations();
         (void)device.TakeEventReevaluations();
         // The answer is whether a state came back, and the check then looks for the same state
         // under the same identifier.
         return device.AddAlarmAndEventObject(BACnetDBDevice::StateRequest<BACnetObjectIdentifier>(kValue)) != nullptr;
       },
       [](FakeHost& host) {
         return Expect(DeviceOf(host).GetAlarmAndEventObject(kValue) != nullptr, "the alarm state is missing");
       }},
  };
  // The list is built when Sweep calls the lambda. Capturing by reference is sound because the
  // calls live in the test's body until Sweep has returned.
  Sweep([&] {
    std::vector<Operation> operations;
    for (const Call& call : calls) operations.push_back(Calling(call));
    // The host is handed every pending value and the port moves to its new network, or nothing changes.
    operations.push_back({"a Network Port's changes activated", [] {
                            // Written out rather than passed through Calling, which would give it
                            // the plain device with no changes pending.
                            auto host = MakeDeviceWithPendingPort();
                            auto activated = std::make_shared<bool>(false);
                            return Trial{[=] {
                                           *activated = host->stack.ActivateNetworkPortPendingChanges(
                                               FakeHost::kDevice, kEveryNetworkPort);
                                         },
                                         [=]() -> std::string {
                                           // The read gives the same hexadecimal text in which the
                                           // number was written, so it can be compared with the
                                           // written value directly. The complaint is made only
                                           // when the activation said that it succeeded.
                                           const std::string number = host->Read(kMstpPort, PropertyId::networkNumber);
                                           if (*activated && number != "21 08") return "activated, it is on " + number;
                                           return {};
                                         }};
                          }});
    return operations;
  });
}

// A BACnet/IPv6 port's written BBMD configuration activated: the link takes its peers, and the port's table becomes
// the peers that the link took. No peer that the link holds is missing from the port's table, and the multicast entry
// that the link refuses is gone from it, unless memory ran out before the entries could be noted.
TEST_F(OutOfMemoryOfDatabase, Ipv6BbmdActivation) {
  Sweep([] {
    std::vector<Operation> operations;
    operations.push_back(
        {"a BACnet/IPv6 port's BBMD configuration activated", [] {
           auto host = std::make_shared<FakeHost>();
           host->AddIpDevice();
           EXPECT_TRUE(host->stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, 6, NetworkType::ipv6,
                                                                         ProtocolLevel::bacnetApplication, 0,
                                                                         NetworkNumberQuality::unknown));
           // Points into the device, so it is valid while the host is. Both closures of the trial
           // capture the host as well as the pointer, which keeps the port alive for them.
           auto* port = DeviceOf(*host).FindState<BACnetStackNetworkPortIpv6>(6);
           EXPECT_TRUE(port);
           // With no port there is nothing to edit. The null is reported by the expectation below
           // and then stepped round, so that the test fails without a crash.
           BACnetStackNetworkPortIpv6::BbmdConfiguration* pending =
               port ? port->EditPendingBbmdConfiguration() : nullptr;
           EXPECT_TRUE(pending);
           if (pending) {
             // Edits the pending configuration and not the active one, so the activation in the
             // trial has something to carry over. The second of the three entries is the multicast
             // one that the link refuses.
             pending->mode = IPMode::bbmd;
             pending->broadcastDistributionTable = {
                 {0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0xBA, 0xC0},
                 {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0xC0, 0xBA, 0xC0},
                 {0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0xBA, 0xC0}};
           }
           host->Run();
           host->TakeSent();
           RunInHost(host->callbacks);
           return Trial{[host, port] {
                          if (!port) return;
                          // The span passed below points at this local, so it is valid for the
                          // length of the call and no longer.
                          const SelectedPort selected{6, *port};
                          ActivatePendingIpv6BbmdConfiguration(DeviceOf(*host), host->callbacks, {&selected, 1});
                        },
                        [host, port]() -> std::string {
                          if (!port) return {};
                          // Reads the active table, the one that the activation replaces. Three
                          // entries went in, so two are left when the refused one was dropped, and
                          // three when that could not be noted.
                          const auto& table = port->GetActiveBbmdConfiguration().broadcastDistributionTable;
                          for (const auto& peer : table) {
                            // Unicast entries pass. A multicast entry is accepted only in a table
                            // of three, beside both peers; in a table of two it would mean that a
                            // peer was lost while the refused entry stayed.
                            if (!BACnetStackNetworkPortIpv6::IsMulticast(peer)) continue;
                            // Kept only where the entries could not be noted, with both peers.
                            if (table.size() != 3) return "a refused entry stays beside a lost one";
                          }
                          // Reached when no stray multicast entry was found. A table of two holds
                          // both peers, and one of one or none has lost some.
                          if (table.size() < 2) return "a peer is lost from the port's table";
                          return {};
                        }};
         }});
    return operations;
  });
}

// The business logic's queries and writes over the device, as the services ask them.
TEST_F(OutOfMemoryOfDatabase, BusinessLogic) {
  using enum PropertyId;
  using Logic = BACnetBusinessLogic;
  const std::vector<Call> calls = {
      {"the host's values read by their datatypes",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         // The variables here receive the values that are read. The entry has no check and answers
         // true whatever the reads gave, since a read that fails for lack of memory is allowed.
         int32_t integer = 0;
         float real = 0;
         uint32_t seconds = 0;
         std::vector<bool> bits;
         std::array<uint8_t, 6> address{};
         (void)Logic::GetPropertyInt(host.callbacks, device, kOutput, polarity, integer);
         (void)Logic::ReadRealProperty(device, host.callbacks, kValue, presentValue, real);
         (void)Logic::GetPropertyBitstring(host.callbacks, device, kValue, statusFlags, bits);
         (void)Logic::GetExternalRequestTimeout(device, host.callbacks, seconds);
         (void)Logic::ReadNetworkPortIpAddressAndPort(device, FakeHost::kIpPort, host.callbacks, address);
         return true;
       }},
      {"the checks of a property and a value",
       [](FakeHost& host) {
         // The checks are put both ways: Present_Value belongs to an Analog Value, while File_Size
         // is a property of File objects, so the path that refuses and records an error is walked
         // too.
         BACnetDBDevice& device = DeviceOf(host);
         BACnetPropertyProfile profile;
         BACnetStackErrorContainer error;
         (void)Logic::ValidateObjectAndProperty(device, kValue, presentValue, profile, error);
         (void)Logic::ValidateObjectAndProperty(device, kValue, fileSize, profile, error);
         (void)Logic::IsPropertyCommandable(device, kOutput, presentValue);
         (void)Logic::IsStackHeldProperty(device, kValue, eventTimeStamps);
         (void)Logic::RefuseDeviceAddressBindingWrite(ObjectType::device, deviceAddressBinding, error);
         BACnetAbstractSyntaxType value;
         // Polarity has the two values 0 and 1 in the standard, so 9 is out of its range and the
         // validation below has something to refuse. If the value cannot be made, the act answers
         // false and the checks are left out.
         if (!value.Emplace<BACnetPrimitiveENUM>(9u)) return false;
         (void)Logic::ValidateSetValue(device, kOutput, polarity, value, host.callbacks, error);
         (void)Logic::IsWrittenElementWithinStackLimits(value, 0);
         (void)Logic::LongestNestedCharacterString(value);
         return true;
       }},
      {"references, alarms and subscriptions",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         BACnetDeviceObjectPropertyReference reference;
         // Names the Binary Output on this very device, so the reference is a local one and the
         // mode can be read from the host that serves the object's values.
         reference.SetDeviceObjectPropertyReference(ObjectType::binaryOutput, 1, presentValue, std::nullopt,
                                                    FakeHost::kDevice);
         uint32_t mode = 0;
         (void)Logic::IsLocalDeviceReference(reference, device);
         (void)Logic::ReadModePropertyReference(host.callbacks, device, reference, 1, mode);
         BACnetDataLinkLayer& links = host.stack.GetDataLinkLayer();
         (void)Logic::CheckForAlarmsAndEvents(host.callbacks, device, links, kValue, presentValue);
         Logic::QueueEventReevaluationAfterWrite(device, kValue, presentValue);
         // One context for the Analog Value serves the four subscription calls below. It is built
         // from the device and the callbacks of this trial's host.
         const ObjectContext context{device, host.callbacks, kValue};
         Logic::NotifyCOVSubscribers(context, links, presentValue);
         Logic::UpdateCOVSubscriptions(context, links, presentValue);
         Logic::UpdateCOVMultipleSubscriptions(context, links, presentValue);
         Logic::UpdateEventStateCOVSubscriptions(context);
         return true;
       }},
      {"a broadcast told from a unicast",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         (void)device;
         BACnetNetworkParameters parameters;
         // The packet is default-constructed, so the flag in the network parameters is what makes
         // this a broadcast.
         parameters.SetBroadcast(true);
         const BACnetIPPacket packet;
         // True needs both halves: the broadcast recognised, and no communication control active
         // on a device that was just made.
         return Logic::IsPacketBroadcasted(packet, parameters) &&
                !host.stack.GetDatabase().IsAnyDeviceCommunicationControlActive();
       }},
  };
  // The same shape as the sweep of the device database: the calls outlive it, and their operations
  // are built inside the lambda.
  Sweep([&] {
    std::vector<Operation> operations;
    for (const Call& call : calls) operations.push_back(Calling(call));
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
