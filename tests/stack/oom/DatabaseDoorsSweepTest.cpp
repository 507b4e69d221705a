// The ways into a device's database and the business logic over it that the database's other sweeps do not take where
// they allocate, each run once with each of its allocations failing in turn: ports added and made writable, the queue
// of alarms that wait for their time delay, the address proxy over a port that proxies, services that need properties
// of their own, the profile of a type, the checks of a written value, a subscriber told of a new event state, and the
// refusals of each, made while the log holds its lines. A call either does all that it does with no failure, or answers
// that it failed and leaves the device as it was; a refusal answers and leaves the device as with no failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ObjectContext.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/objects/ports/NetworkPortParameters.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/NotedLines.h"
#include "stack/oom/RouterInSweep.h"
#include "stack/profile/BACnetPropertyProfile.h"
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class DatabaseDoorsSweep : public OutOfMemory {};

using enum PropertyId;
using Logic = BACnetBusinessLogic;

constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};
constexpr BACnetObjectIdentifier kOutput{ObjectType::binaryOutput, 1};
constexpr BACnetObjectIdentifier kStates{ObjectType::multiStateValue, 1};
constexpr BACnetObjectIdentifier kUncountedStates{ObjectType::multiStateValue, 2};
// None of the ports exist on the device that MakeDevice returns. A door's own call adds
// kEthernetPort and tries to add kRefusedPort, while prepare adds kVirtualPort and kMstpPort, so
// the instances must stay clear of one another and of the port that the device already has.
constexpr BACnetObjectIdentifier kEthernetPort{ObjectType::networkPort, 9};
constexpr BACnetObjectIdentifier kRefusedPort{ObjectType::networkPort, 10};
constexpr BACnetObjectIdentifier kVirtualPort{ObjectType::networkPort, 11};
constexpr BACnetObjectIdentifier kMstpPort{ObjectType::networkPort, 2};

// The lookup is dereferenced unchecked, so the host must already hold FakeHost::kDevice.
BACnetDBDevice& DeviceOf(FakeHost& host) { return *host.stack.GetDatabase().GetDBDevice(FakeHost::kDevice); }

// A device on BACnet/IP with an Analog Value, a Binary Output and two Multi-state Values, one of which the host gives
// no Number_Of_States.
std::shared_ptr<FakeHost> MakeDevice() {
  auto host = std::make_shared<FakeHost>();
  // Holds until return, so that no injected failure can hit the setup below and every trial starts
  // from the same device.
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  host->AcceptWrites();
  for (const BACnetObjectIdentifier object : {kValue, kOutput, kStates, kUncountedStates}) {
    EXPECT_TRUE(device.AddObject(object));
  }
  host->Serve(kValue, presentValue, 21.5f);
  host->Serve(kValue, statusFlags, FakeHost::Bits{{0, 0, 0, 0}});
  host->Serve(kOutput, presentValue, FakeHost::Enumerated{1});
  host->Serve(kStates, numberOfStates, 3u);
  // Start-up traffic is run and thrown away here, so that a door that counts sent messages counts
  // just those that follow.
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// The device's side of a call, as the sweep compares it.
std::string Flags(std::initializer_list<bool> flags) {
  std::string shown;
  for (const bool flag : flags) shown += flag ? '1' : '0';
  return shown;
}

// A property with no descriptor counts as not writable, so a missing object and a read-only
// property both give false.
bool IsWritable(const BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property) {
  BACnetPropertyProfile profile;
  return device.GetPropertyDescriptor(object, property, profile) && profile.IsWritable();
}

// One call on a device of its own that `make` prepared: its answer, and what `shown` tells of the device after it.
struct Door {
  std::string name;
  // A bool answer converts to 1 or 0. A call that reports failure should answer 0, because that is
  // the answer that Calling puts into the state before the call.
  std::function<int64_t(FakeHost&)> act;
  // A door may pass {} here, which makes an empty function rather than this default; Shown tests
  // for that before it calls.
  std::function<std::string(FakeHost&)> shown = [](FakeHost&) { return std::string(); };
  // A refusal, made while the log holds its lines.
  bool isRefusal = false;
  // Runs on the made host before the call, with no allocation failing. What the call needs but
  // should not be swept belongs here.
  std::function<void(FakeHost&)> prepare = [](FakeHost&) {};
  std::function<std::shared_ptr<FakeHost>()> make = MakeDevice;
  // A failure that leaves the device as it was writes a line under this method, if one is named.
  std::string loggedBy = {};
};

// Builds a new host on each call, so nothing that one trial leaves behind reaches the next.
std::shared_ptr<FakeHost> Prepared(const Door& door) {
  auto host = door.make();
  const FailingAllocator::Pause pause;
  door.prepare(*host);
  // Repeated after MakeDevice has done it, because prepare may have replaced callbacks of the
  // host.
  RunInHost(host->callbacks);
  return host;
}

// The log is held for the length of the call alone and let go before Shown reads the device. Calls
// that are not refusals run without the hold, since Calling may look for the line that they write.
int64_t Act(const Door& door, FakeHost& host) {
  if (!door.isRefusal) return door.act(host);
  const HeldLogLines held;
  return door.act(host);
}

// Joins the answer and the device's state into one string, such as "1 11" for a call that answered
// true and turned two flags on. Reading builds strings and may run the host, so allocations are
// let through here; otherwise a failure could strike the reading and be blamed on the call.
std::string Shown(const Door& door, FakeHost& host, int64_t answer) {
  const FailingAllocator::Pause pause;
  return std::to_string(answer) + " " + (door.shown ? door.shown(host) : std::string());
}

// Turns a door into an operation for the sweep. The door is first run once without failures to
// learn two strings, before and whole, and each trial then has to end in one of them. With one
// flag that the call turns on, before is "0 0" and whole is "1 1"; a trial that ends in "1 0"
// claimed success without doing the work, "0 1" reported failure but left a change, and both are
// reported.
Operation Calling(const Door& door) {
  std::string before;
  std::string whole;
  {
    const auto host = Prepared(door);
    // The 0 stands for the answer of a call that failed. This reading uses the same host as the
    // call below, so a door's shown must not alter what its call does.
    before = Shown(door, *host, 0);
    const FailingAllocator::Pause pause;
    // The pause covers the call too, which makes this the result with no failure that trials are
    // measured against.
    whole = Shown(door, *host, Act(door, *host));
  }
  // The door and both strings are captured by value, so the operation does not depend on how long
  // the caller's door lives.
  return {door.name, [door, before, whole] {
            auto host = Prepared(door);
            // The action and the check are separate closures with their own copies of what they
            // capture, so the answer is shared through a pointer.
            auto answer = std::make_shared<int64_t>(0);
            return Trial{[=] {
                           // Lines are cleared first and noted just during the call, so that
                           // neither an earlier trial nor the preparation can supply the line that
                           // the check looks for.
                           NotedLines::lines.clear();
                           NotedLines::isNoting = true;
                           *answer = Act(door, *host);
                           NotedLines::isNoting = false;
                         },
                         [=]() -> std::string {
                           const std::string shown = Shown(door, *host, *answer);
                           // An empty string means that the trial passed. This is the only way for
                           // a refusal to pass, since the branch below is closed to it.
                           if (shown == whole) return {};
                           if (!door.isRefusal && shown == before) {
                             // The tab ends the method's name, so a line from a method whose
                             // longer name merely begins the same way does not match.
                             const std::string method = "QVRBACnetStack::" + door.loggedBy + '\t';
                             const bool isLogged = std::ranges::any_of(
                                 NotedLines::lines, [&](const std::string& line) { return line.starts_with(method); });
                             // Reached when the call failed and left the device as it was. That is
                             // enough for a door that names no method; one that does must also
                             // have its line among those noted.
                             return door.loggedBy.empty() || isLogged ? "" : "failed with no line of " + door.loggedBy;
                           }
                           return "answered and left " + shown + " where it gives " + whole +
                                  (door.isRefusal ? "" : ", or " + before + " as it was");
                         }};
          }};
}

std::vector<Operation> Calling(const std::vector<Door>& doors) {
  std::vector<Operation> operations;
  for (const Door& door : doors) operations.push_back(Calling(door));
  return operations;
}

// A value of one element, made with every allocation succeeding.
template <class T, class... Arguments>
std::shared_ptr<const BACnetAbstractSyntaxType> ValueOf(Arguments&&... arguments) {
  const FailingAllocator::Pause pause;
  auto value = std::make_shared<BACnetAbstractSyntaxType>();
  EXPECT_TRUE(value->Emplace<T>(std::forward<Arguments>(arguments)...));
  return value;
}

// A CharacterString of 300 octets, as a peer may write one, where the stack can read back 255.
std::shared_ptr<const BACnetAbstractSyntaxType> LongText() {
  const FailingAllocator::Pause pause;
  // The header states the length of the whole text, so it must be changed together with the number
  // of octets appended below.
  std::vector<uint8_t> octets = {0x75, 0xFE, 0x01, 0x2D, 0x00};
  octets.resize(octets.size() + 300, 'a');
  auto value = std::make_shared<BACnetAbstractSyntaxType>();
  BACnetStackErrorContainer error;
  EXPECT_NE(value->Decode(octets, error), 0u);
  value->SetValid(true);
  return value;
}

// Doors call this inside the swept call, so the pause keeps the making of the argument out of the
// sweep and leaves just the store's own allocations to fail. The caller gets sole ownership, to
// hand on to the store.
std::unique_ptr<BACnetAbstractSyntaxType> StoredUnsigned(uint32_t number) {
  const FailingAllocator::Pause pause;
  auto value = std::make_unique<BACnetAbstractSyntaxType>();
  EXPECT_TRUE(value->Emplace<BACnetPrimitiveUINT>(number));
  return value;
}

// Callers keep just whether the result is zero, and the error container is dropped here, so a
// different error for the same refusal would not show in a sweep.
int64_t Validate(FakeHost& host, BACnetObjectIdentifier object, PropertyId property,
                 const BACnetAbstractSyntaxType& value) {
  BACnetStackErrorContainer error;
  return Logic::ValidateSetValue(DeviceOf(host), object, property, value, host.callbacks, error);
}

// The device's MS/TP port on network 7 with a new Max_Info_Frames and network number waiting to be activated.
void AddPendingPort(FakeHost& host) {
  BACnetDBDevice& device = DeviceOf(host);
  host.callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
  const NetworkPortParameters parameters{.networkNumber = 7, .networkNumberQuality = NetworkNumberQuality::learned};
  EXPECT_TRUE(host.stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, kMstpPort.GetInstance(),
                                                            NetworkType::mstp, parameters));
  // The value in force before the write. The write below asks for 2 against this 1, and for
  // network 8 against 7, so a port whose changes were activated reads differently from one that
  // kept its old values.
  host.Serve(kMstpPort, maxInfoFrames, 1u);
  for (const auto& [property, value] : {std::pair{maxInfoFrames, "21 02"}, std::pair{networkNumber, "21 08"}}) {
    // Both settings come before the write, which is expected to succeed.
    device.SetPropertyEnabled(kMstpPort, property, true);
    device.SetPropertyWritable(kMstpPort, property, true);
    EXPECT_EQ(host.Write(kMstpPort, property, value), "ok");
  }
}

// A device that does not serve SubscribeCOVPropertyMultiple or UTCTimeSynchronization, nor has the properties that
// they need.
void DisableTimeServices(FakeHost& host) {
  BACnetDBDevice& device = DeviceOf(host);
  const BACnetObjectIdentifier self = device.GetDeviceIdentifier();
  // Services are turned off before the properties that they need. timeSynchronization goes too and
  // no door turns it back on, so time properties that appear later come from the service that the
  // door enables.
  EXPECT_TRUE(device.SetServiceEnabled(ServicesSupported::subscribeCovPropertyMultiple, false));
  EXPECT_TRUE(device.SetServiceEnabled(ServicesSupported::utcTimeSynchronization, false));
  EXPECT_TRUE(device.SetServiceEnabled(ServicesSupported::timeSynchronization, false));
  for (const PropertyId property : {localDate, localTime, utcOffset, daylightSavingsStatus}) {
    EXPECT_TRUE(device.SetPropertyEnabled(self, property, false));
  }
}

// A device that serves neither SubscribeCOV nor SubscribeCOVProperty, and so has no Active_COV_Subscriptions.
void DisableCovServices(FakeHost& host) {
  BACnetDBDevice& device = DeviceOf(host);
  // Both services go before the property, as either would need it. The door then enables
  // subscribeCovProperty alone and checks that the property comes back with it.
  EXPECT_TRUE(device.SetServiceEnabled(ServicesSupported::subscribeCov, false));
  EXPECT_TRUE(device.SetServiceEnabled(ServicesSupported::subscribeCovProperty, false));
  EXPECT_TRUE(device.SetPropertyEnabled(device.GetDeviceIdentifier(), activeCovSubscriptions, false));
}

// Packs several answers into one number, the first in the highest bit: {true, false, true} goes 1,
// 2, 5. A braced list is evaluated from left to right, so calls written inside it run in the order
// in which they are read.
int64_t Answers(std::initializer_list<bool> answers) {
  int64_t packed = 0;
  for (const bool answer : answers) packed = packed * 2 + answer;
  return packed;
}

TEST_F(DatabaseDoorsSweep, CallsThatAllocate) {
  const NetworkPortParameters ethernet{.protocolLevel = ProtocolLevel::physical};
  const NetworkPortParameters virtualPort{.protocolLevel = ProtocolLevel::bacnetApplication,
                                          .networkNumber = 12,
                                          .networkNumberQuality = NetworkNumberQuality::configured};
  const std::vector<Door> doors = {
      {"an Ethernet port added",
       [ethernet](FakeHost& host) {
         return host.stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, kEthernetPort.GetInstance(),
                                                              NetworkType::ethernet, ethernet);
       },
       [](FakeHost& host) {
         const BACnetDBDevice& device = DeviceOf(host);
         // The object's entry, its port state, its properties and their access are read
         // separately, so an add that stopped partway shows up as a mix of ones and zeros.
         return Flags({device.ObjectExists(kEthernetPort), device.FindState(kEthernetPort) != nullptr,
                       device.IsPropertyEnabled(kEthernetPort, linkSpeed), IsWritable(device, kEthernetPort, command)});
       }},
      {"the network number of a new port made writable",
       [](FakeHost& host) { return DeviceOf(host).MakeNetworkNumbersWritable(); },
       [](FakeHost& host) {
         const BACnetDBDevice& device = DeviceOf(host);
         return Flags(
             {device.IsPropertyEnabled(kVirtualPort, networkNumber), IsWritable(device, kVirtualPort, networkNumber)});
       },
       false,
       [virtualPort](FakeHost& host) {
         EXPECT_TRUE(host.stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, kVirtualPort.GetInstance(),
                                                                   NetworkType::virtual_, virtualPort));
         // As a port that was made before the device could route.
         EXPECT_TRUE(DeviceOf(host).SetPropertyEnabled(kVirtualPort, networkNumber, false));
       }},
      {"an alarm that waits for its time delay queued",
       [](FakeHost& host) { return DeviceOf(host).AddAlarmAndEventToPendingQueue(kValue); },
       [](FakeHost& host) { return Flags({DeviceOf(host).GetPendingAlarmAndEventQueue().contains(kValue)}); }, false,
       [](FakeHost& host) {
         EXPECT_TRUE(
             DeviceOf(host).AddAlarmAndEventObject(BACnetDBDevice::StateRequest<BACnetObjectIdentifier>(kValue)));
       },
       MakeDevice, "BACnetDBDevice::AddAlarmAndEventToPendingQueue"},
      {"a service enabled that needs a property of the device",
       [](FakeHost& host) {
         return host.stack.GetDatabase().SetServiceEnabled(FakeHost::kDevice,
                                                           ServicesSupported::subscribeCovPropertyMultiple, true);
       },
       [](FakeHost& host) {
         const BACnetDBDevice& device = DeviceOf(host);
         // The service and its property have to appear together. A service left on without the
         // property, "10", matches neither accepted state.
         return Flags({device.IsConfirmedServiceSupported(ConfirmedService::subscribeCovPropertyMultiple),
                       device.IsPropertyEnabled(device.GetDeviceIdentifier(), activeCovMultipleSubscriptions)});
       },
       false, DisableTimeServices, MakeDevice, "BACnetDBDevice::SetServiceEnabled"},
      {"a COV service enabled that needs Active_COV_Subscriptions",
       [](FakeHost& host) { return DeviceOf(host).SetServiceEnabled(ServicesSupported::subscribeCovProperty, true); },
       [](FakeHost& host) {
         const BACnetDBDevice& device = DeviceOf(host);
         return Flags({device.IsConfirmedServiceSupported(ConfirmedService::subscribeCovProperty),
                       device.IsPropertyEnabled(device.GetDeviceIdentifier(), activeCovSubscriptions)});
       },
       false, DisableCovServices, MakeDevice, "BACnetDBDevice::SetServiceEnabled"},
      {"a service enabled that needs four properties of the device",
       [](FakeHost& host) { return DeviceOf(host).SetServiceEnabled(ServicesSupported::utcTimeSynchronization, true); },
       [](FakeHost& host) {
         const BACnetDBDevice& device = DeviceOf(host);
         const BACnetObjectIdentifier self = device.GetDeviceIdentifier();
         // If enabling stopped after the first property and was not undone, this would read "0100"
         // and the trial would be reported.
         return Flags({device.IsUnconfirmedServiceSupported(UnconfirmedService::utcTimeSynchronization),
                       device.IsPropertyEnabled(self, localDate), device.IsPropertyEnabled(self, utcOffset),
                       device.IsPropertyEnabled(self, daylightSavingsStatus)});
       },
       false, DisableTimeServices, MakeDevice, "BACnetDBDevice::SetServiceEnabled"},
      {"a required property made writable for its type",
       [](FakeHost& host) {
         return host.stack.GetDatabase().SetPropertyByObjectTypeWritable(FakeHost::kDevice, ObjectType::analogValue,
                                                                         outOfService, true);
       },
       [](FakeHost& host) { return Flags({IsWritable(DeviceOf(host), kValue, outOfService)}); }},
      {"a subscriber told of a new event state",
       [](FakeHost& host) {
         // The call gives no result to compare, so the answer is a constant 0 and the number of
         // messages sent afterwards decides the trial.
         Logic::UpdateEventStateCOVSubscriptions({DeviceOf(host), host.callbacks, kValue});
         return int64_t{0};
       },
       [](FakeHost& host) {
         // Taking the messages also empties the list, so the reading before the call leaves
         // nothing for the reading after it to count again.
         host.Run();
         return std::to_string(host.TakeSent().size());
       },
       false,
       [](FakeHost& host) {
         // Both settings must be in place before the subscription below, which is expected to be
         // acknowledged.
         EXPECT_TRUE(DeviceOf(host).SetServiceEnabled(ServicesSupported::subscribeCov, true));
         EXPECT_TRUE(DeviceOf(host).SetPropertySubscribable(kValue, presentValue, true));
         // Acknowledged, and the first notification sent.
         EXPECT_TRUE(host.Ask("00 05 11 05 09 12 1C 00 80 00 01 29 01 39 3C").starts_with("20 11 05 | "));
         host.Run();
         host.TakeSent();
       }},
      {"a state checked against Number_Of_States",
       [](FakeHost& host) {
         // Made once, in the run without failures, and kept for the trials, so that just the check
         // itself is swept.
         static const auto kState = ValueOf<BACnetPrimitiveUINT>(2u);
         static const auto kBeyond = ValueOf<BACnetPrimitiveUINT>(4u);
         // MakeDevice serves three states, so 2 is in range and 4 is not, and one call takes the
         // check both ways. With no shown given, the packed answer alone is compared: it has to
         // equal that of the run without failures, or be 0.
         return Answers({Validate(host, kStates, presentValue, *kState) != 0,
                         Validate(host, kStates, presentValue, *kBeyond) != 0});
       }},
  };
  // The hook has to be set before Sweep runs the doors, and the one it replaces is kept so that it
  // can be put back afterwards. Every door that names a loggedBy is in this test; one added to
  // another test would need the hook there as well.
  NotedLines::passedOn = SetLogTraceHook(&NotedLines::Note);
  Sweep([&] { return Calling(doors); });
  SetLogTraceHook(NotedLines::passedOn);
}

// A device whose address proxy is off, over a router whose MS/TP port proxies, and a router whose MS/TP port has a new
// network number waiting, while a message for that network waits for a route.
TEST_F(DatabaseDoorsSweep, PortsOfARouter) {
  const auto router = [] {
    auto made = std::make_shared<Router>(false);
    // The host shares the router's life.
    return std::shared_ptr<FakeHost>(made, &made->host);
  };
  const std::vector<Door> doors = {
      {"the address proxy enabled over a port that proxies",
       [](FakeHost& host) {
         DeviceOf(host).SetDeviceAddressProxyEnabled(true);
         return int64_t{0};
       },
       // A network that memory could not add to the proxy table is added within a second.
       [](FakeHost& host) {
         // Read before time advances, so that it tells what the call itself left and not what the
         // following second brought about.
         const std::string flag = Flags({DeviceOf(host).IsDeviceAddressProxyEnabled()});
         host.Advance(1);
         std::string networks;
         for (const uint16_t network : DeviceOf(host).GetTables().addressProxy.GetNetworks()) {
           networks += ' ' + std::to_string(network);
         }
         return flag + " proxies" + networks;
       },
       false,
       [](FakeHost& host) {
         auto* port = DeviceOf(host).FindState<BACnetStackNetworkPortBase>(Router::kMstpPort);
         EXPECT_TRUE(port);
         // EXPECT_TRUE does not end the function, so a missing port must still be kept from being
         // dereferenced. The port's own proxy is turned on while the device's is turned off next,
         // which leaves enabling the device's to the call.
         if (port) port->SetDeviceAddressProxyEnable(true);
         DeviceOf(host).SetDeviceAddressProxyEnabled(false);
       },
       router},
      {"a router port moved to the network that a held message waits for",
       [](FakeHost& host) {
         return host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, Router::kMstpPort);
       },
       [](FakeHost& host) {
         // The port's property and the router's own view of its networks are both read, because
         // activation has to move them together.
         return host.Read({ObjectType::networkPort, Router::kMstpPort}, networkNumber) + " " +
                std::to_string(host.stack.GetNetworkLayer().GetPhysicalRouter().IsDirectlyConnectedNetwork(31));
       },
       false,
       [](FakeHost& host) {
         const BACnetObjectIdentifier port{ObjectType::networkPort, Router::kMstpPort};
         host.AcceptWrites();
         host.callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
         DeviceOf(host).SetPropertyWritable(port, networkNumber, true);
         // The written octet 1F is 31, the same network that the message below is addressed to and
         // that the door's reading asks the router about. The three must be changed together. The
         // write only leaves the number pending; the swept call activates it.
         EXPECT_EQ(host.Write(port, networkNumber, "21 1F"), "ok");
         // For network 31, which no router is known to reach yet.
         QueueIp(host, "01 24 00 1F 01 05 FF 10 08 09 01 19 01");
         // Lets the message arrive and start its wait before the port moves, and discards what was
         // sent meanwhile.
         host.Run();
         host.TakeSent();
       },
       router},
  };
  Sweep([&] { return Calling(doors); });
}

// The refusals of the database and of the checks of the business logic, each made while the log holds its lines.
TEST_F(DatabaseDoorsSweep, RefusalsWhileTheLogHoldsItsLines) {
  const std::vector<Door> doors = {
      {"a stored value replaced where none is stored",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         // Three different refusals: an object with nothing stored, a property of kValue with
         // nothing stored, and a null in place of the 6 that prepare stored.
         return Answers({device.SetStoredDBValue(kOutput, covIncrement, StoredUnsigned(7)),
                         device.SetStoredDBValue(kValue, highLimit, StoredUnsigned(8)),
                         device.SetStoredDBValue(kValue, covIncrement, nullptr)});
       },
       [](FakeHost& host) {
         // Tells whether the stored value outlived the null and whether the refused replacement
         // created an entry for highLimit.
         return Flags({DeviceOf(host).GetStoredDBValue(kValue, covIncrement) != nullptr,
                       DeviceOf(host).GetStoredDBValue(kValue, highLimit) != nullptr});
       },
       true,
       [](FakeHost& host) {
         EXPECT_TRUE(DeviceOf(host).AddValueToStoreInDB(kValue, covIncrement, StoredUnsigned(6)));
       }},
      {"a backup and a restore abandoned that the host cannot complete",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         device.AbandonBackupOrRestoreProcedure(host.callbacks);
         const BackupState afterBackup = device.GetBackupAndRestoreState();
         // The state is set anew because the first call has already dealt with the backup. The
         // restore takes a separate callback, so both have to be tried.
         EXPECT_TRUE(device.SetBackupAndRestoreState(BackupState::performingARestore));
         device.AbandonBackupOrRestoreProcedure(host.callbacks);
         // Puts the first state above the low four bits so that both can be told apart: states 5
         // and 6 would give 5 * 16 + 6 = 86. This holds while the second stays below 16.
         return static_cast<int64_t>(afterBackup) * 16 + static_cast<int64_t>(device.GetBackupAndRestoreState());
       },
       [](FakeHost& host) { return std::to_string(static_cast<unsigned>(DeviceOf(host).GetSystemStatus())); }, true,
       [](FakeHost& host) {
         host.callbacks.CallbackCompleteBackup = [](uint32_t) { return false; };
         host.callbacks.CallbackCompleteRestore = [](uint32_t, bool) { return false; };
         EXPECT_TRUE(DeviceOf(host).SetBackupAndRestoreState(BackupState::performingABackup));
       }},
      {"an Ethernet port at a level that Ethernet cannot have, taken back",
       [](FakeHost& host) {
         const NetworkPortParameters application{.protocolLevel = ProtocolLevel::bacnetApplication};
         return host.stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, kRefusedPort.GetInstance(),
                                                              NetworkType::ethernet, application);
       },
       [](FakeHost& host) {
         const BACnetDBDevice& device = DeviceOf(host);
         // The database revision is compared as well, so a refused add that moves it differently
         // when an allocation fails is noticed even though the port is gone in both cases.
         return Flags({device.ObjectExists(kRefusedPort), device.GetDBObject(kRefusedPort) != nullptr}) + " " +
                std::to_string(device.GetDatabaseRevision());
       },
       true},
      {"a service that does not exist",
       [](FakeHost& host) {
         const auto unknown = static_cast<ServicesSupported>(200);
         // The same unknown service is tried through the database and directly on the device, as
         // each has a refusal of its own to give.
         return Answers({host.stack.GetDatabase().SetServiceEnabled(FakeHost::kDevice, unknown, true),
                         DeviceOf(host).SetServiceEnabled(unknown, true)});
       },
       {},
       true},
      {"a property made writable for a type that has not enabled it",
       [](FakeHost& host) {
         return host.stack.GetDatabase().SetPropertyByObjectTypeWritable(FakeHost::kDevice, ObjectType::analogValue,
                                                                         minPresValue, true);
       },
       [](FakeHost& host) { return Flags({DeviceOf(host).IsPropertyEnabled(kValue, minPresValue)}); }, true},
      {"written values beyond what the stack can read back",
       [](FakeHost& host) {
         static const auto kLongText = LongText();
         static const auto kState = ValueOf<BACnetPrimitiveUINT>(1u);
         // In turn: the long text written to a property, the limit check asked directly about the
         // text's one element, and a state for the object whose Number_Of_States the host does not
         // give.
         return Answers({Validate(host, kOutput, description, *kLongText) != 0,
                         Logic::IsWrittenElementWithinStackLimits(*kLongText->GetObjectAt(0), 0),
                         Validate(host, kUncountedStates, presentValue, *kState) != 0});
       },
       {},
       true},
      {"a mode read from a property that is not Enumerated",
       [](FakeHost& host) {
         BACnetDeviceObjectPropertyReference reference;
         {
           // The scope ends before the read, so making the reference is spared while the read
           // itself is still swept.
           const FailingAllocator::Pause pause;
           reference.SetDeviceObjectPropertyReference(kValue.GetObjectType(), kValue.GetInstance(), presentValue,
                                                      std::nullopt, FakeHost::kDevice);
         }
         uint32_t mode = 0;
         // The list is evaluated in order, so mode is tested after the read and shows whether the
         // refusal left it untouched. The reference names the Present_Value that MakeDevice serves
         // as the Real 21.5.
         return Answers(
             {Logic::ReadModePropertyReference(host.callbacks, DeviceOf(host), reference, 1, mode), mode == 0});
       },
       {},
       true},
      {"pending changes that the host refuses at activation",
       [](FakeHost& host) {
         return host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, kEveryNetworkPort);
       },
       [](FakeHost& host) { return host.Read(kMstpPort, networkNumber) + " " + host.Read(kMstpPort, maxInfoFrames); },
       true,
       [](FakeHost& host) {
         // Comes first because it expects its own writes to succeed; the callback that refuses is
         // set just afterwards, so that it meets the activation.
         AddPendingPort(host);
         host.callbacks.CallbackSetPropertyUInt = [](auto&&...) { return false; };
       }},
      {"a pending network number for a host that cannot be told",
       [](FakeHost& host) {
         return host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, kEveryNetworkPort);
       },
       [](FakeHost& host) { return host.Read(kMstpPort, networkNumber); }, true,
       [](FakeHost& host) {
         AddPendingPort(host);
         // An absent callback, where the door above has one that answers false, so activation
         // meets a host that it cannot call at all.
         host.callbacks.CallbackSetPropertyUInt = nullptr;
       }},
  };
  Sweep([&] { return Calling(doors); });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
