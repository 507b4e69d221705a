// What a device does with what its peers, its host and its clock hand it, each run once whole and once with each of its
// allocations failing: the data link layer made afresh; a peer's requests that renumber, disable, reinitialize or
// refuse, and its announcements; the subordinate proxy of an MS/TP port that answers a Who-Is for its stations; and
// the objects that work on their own as time passes. No exception may leave the stack, the first line that a failure
// writes must be its owner's, and the device still answers afterwards as it did after the whole run.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/application/client/BACnetStackRemoteFileProcedures.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/BACnetPacket.h"
#include "stack/network/router/BACnetVirtualRouter.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/ObjectsInSweep.h"
#include "stack/oom/RouterInSweep.h"
#include "stack/oom/ScInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/addressing/BACnetDestination.h"
#include "stack/types/addressing/BACnetHostAddress.h"
#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"
#include "support/FakeHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// The fixture adds nothing to OutOfMemory but its name. The tests below share one shape: they hand
// Sweep a function that returns Operations, each a name and a factory. The factory prepares fresh
// state and returns a Trial, whose first function is what runs while memory fails; the second,
// where there is one, returns an empty string or tells what is wrong. Work that belongs to the
// test and not to the stack has to stand in the factory or under a FailingAllocator::Pause, or the
// sweep takes it for the stack's.
class LinksAndObjectsSweep : public OutOfMemory {};

using Octets8 = std::vector<uint8_t>;

// What a trial does, in turn: an APDU that a peer on BACnet/IP sends to the device, seconds that pass, or a call.
using Act = std::variant<std::string, uint64_t, std::function<void(FakeHost&)>>;

// Used in both phases of a Living: for `before`, inside that function's own Pause, and for the
// acts, while memory fails. The Pause below therefore has to nest within another.
void Play(FakeHost& host, const Act& act) {
  if (const auto* apdu = std::get_if<std::string>(&act)) {
    {
      // Turning hex into a frame is the test's work, so it is kept from failing. The scope closes
      // before host.Run(), which leaves the stack's handling of the frame exposed to the failures.
      const FailingAllocator::Pause pause;
      // The high four bits of an APDU's first octet are its type, and 0 is a confirmed request.
      // "02 75 01 0E" gives 0x02 >> 4 = 0 and so a control octet of 04, which says that a reply is
      // expected; "10 08" gives 1 and a control octet of 00.
      const bool confirmed = (Hex(*apdu).front() >> 4) == 0;
      QueueIp(host, (confirmed ? "01 04 " : "01 00 ") + *apdu);
    }
    // Processing follows at once, so the next act finds the stack done with this frame and not
    // with two waiting.
    host.Run();
  } else if (const auto* seconds = std::get_if<uint64_t>(&act)) {
    // Nothing is queued for this act: whatever the stack does in it comes from its timers and from
    // work left over.
    host.Advance(*seconds);
  } else {
    // The call runs without a Pause of its own. One that prepares values for the host has to pause
    // around that part itself, as WritingElsewhere does.
    std::get<std::function<void(FakeHost&)>>(act)(host);
  }
}

// A device on BACnet/IP that `make` builds, to which `before` happens with every allocation succeeding and `acts`
// while memory runs out. Afterwards the device must answer a ReadProperty of its name, whatever its instance, as it
// answered before the acts or after the whole run.
Operation Living(std::string name, std::function<std::shared_ptr<FakeHost>()> make, std::vector<Act> before,
                 std::vector<Act> acts) {
  // A read that named the instance would miss the device after a You-Are has renumbered it: the
  // one used below ends in C4 02 00 00 0B, which makes it device 11. The wildcard instance finds
  // it before and after.
  constexpr BACnetObjectIdentifier kAnyDevice{ObjectType::device, BACnetObjectIdentifier::kNoInstance};
  // Shared by the trials of this operation, because what the first check stores must still be
  // there for the later ones. It is a pointer since the lambdas hold their captures as const
  // copies.
  auto whole = std::make_shared<std::optional<std::string>>();
  return {std::move(name), [=] {
            std::shared_ptr<FakeHost> host;
            auto first = std::make_shared<std::string>();
            {
              // Covers the making of the device, the acts of `before` and the first read, so that
              // a trial starts from the same complete device whichever allocation is to fail
              // later.
              const FailingAllocator::Pause pause;
              host = make();
              for (const Act& act : before) Play(*host, act);
              *first = host->Read(kAnyDevice, PropertyId::objectName);
              // Frames sent during the preparation are dropped, so what the acts send is not mixed
              // with them.
              host->TakeSent();
            }
            // Comes after the preparation, so the callbacks that `make` and `before` assigned are
            // in place when it is given them.
            RunInHost(host->callbacks);
            // Both functions hold copies of the shared pointers and of the acts, which keeps the
            // host alive until the trial itself is gone.
            return Trial{[=] {
                           // The acts are played in order on one host, so a later act meets
                           // whatever an earlier one left after its allocation failed.
                           for (const Act& act : acts) Play(*host, act);
                         },
                         [=]() -> std::string {
                           // Drops what the acts sent, so that the answer to the read below is not
                           // looked for among their frames.
                           host->TakeSent();
                           const std::string value = host->Read(kAnyDevice, PropertyId::objectName);
                           // The first check to get here sets the standard. This relies on the run
                           // in which nothing fails being the first trial.
                           if (!whole->has_value()) *whole = value;
                           // Two answers pass, because an act cut short by a failure may have
                           // taken effect or not. Anything else, such as an error in place of the
                           // name, becomes the text of the failure.
                           if (value == **whole || value == *first) return {};
                           return "the device answers a ReadProperty of its name with " + value;
                         }};
          }};
}

// A device with an object of every type that keeps a state, whose host takes what the device asks of it.
std::shared_ptr<FakeHost> MakeDevice() {
  // The Event Log comes with its state from the row. The other objects are added on top of it as
  // instance 1, the instance that the APDUs of the tests name: 06 40 00 01 is type 25, instance 1,
  // the Event Log.
  auto host = MakeDeviceWith(StateRowOf(ObjectType::eventLog));
  BACnetDBDevice& device = host->Device();
  for (const ObjectType type : {ObjectType::analogValue, ObjectType::lifeSafetyPoint, ObjectType::trendLog}) {
    host->stack.AddObject(FakeHost::kDevice, {type, 1});
  }
  // The Schedule goes through its row instead of AddObject, so that it gets a state:
  // WritingElsewhere(1) looks that state up and does nothing without it.
  EXPECT_TRUE(StateRowOf(ObjectType::schedule).add(device, 1));
  // CreateObject requests in the tests ask for Analog Value 5 (00 80 00 05) and Schedule 5 (04 40
  // 00 05), so these two types have to be creatable by a peer.
  for (const ObjectType type : {ObjectType::analogValue, ObjectType::schedule}) {
    device.GetObjectTypeSetting(type)->SetCreatable(true);
  }
  // A You-Are names its target by vendor, model and serial number. The one in the tests carries 21
  // 07, then "MOD" (4D 4F 44) and "SN1" (53 4E 31), so changing the values served here without
  // changing that APDU would leave it addressed to some other device.
  host->Serve(FakeHost::kDeviceObject, PropertyId::vendorIdentifier, 7u);
  host->Serve(FakeHost::kDeviceObject, PropertyId::maxApduLengthAccepted, 1476u);
  // 3 is the BACnet enumeration's value for no segmentation. This is what the host answers for the
  // property; what the stack does when it sends is set in SendingSegments.
  host->Serve(FakeHost::kDeviceObject, PropertyId::segmentationSupported, FakeHost::Enumerated{3});
  host->Serve(FakeHost::kDeviceObject, PropertyId::modelName, std::string("MOD"));
  host->Serve(FakeHost::kDeviceObject, PropertyId::serialNumber, std::string("SN1"));
  // The name that Living reads before and after the acts.
  host->Serve(FakeHost::kDeviceObject, PropertyId::objectName, std::string("the device"));
  host->Serve({ObjectType::analogValue, 1}, PropertyId::presentValue, 20.0f);
  BACnetStackCallbacks& callbacks = host->callbacks;
  // These lambdas take whatever arguments the callback has and agree to everything, so a request
  // that needs the host's consent goes on into the stack's own work instead of ending in a
  // refusal.
  callbacks.CallbackCreateObject = [](auto&&...) { return true; };
  callbacks.CallbackDeleteObject = [](auto&&...) { return true; };
  callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
  callbacks.CallbackDeviceCommunicationControl = [](auto&&...) { return true; };
  callbacks.CallbackPrepareBackup = [](auto&&...) { return true; };
  callbacks.CallbackCompleteBackup = [](auto&&...) { return true; };
  callbacks.CallbackPrepareRestore = [](auto&&...) { return true; };
  callbacks.CallbackCompleteRestore = [](auto&&...) { return true; };
  callbacks.CallbackLifeSafetyOperation = [](auto&&...) { return true; };
  return host;
}

// A device with one object of the type, that keeps a state, as MakeDevice's host would serve it.
std::function<std::shared_ptr<FakeHost>()> MakeDeviceWithA(ObjectType type) {
  // Returns a function and not a device, because a Living needs a fresh device for each trial. The
  // type is captured by value, as the function outlives this call.
  return [type] {
    auto host = MakeDeviceWith(StateRowOf(type));
    host->Serve(FakeHost::kDeviceObject, PropertyId::objectName, std::string("the device"));
    // Needed by the LifeSafetyOperation sent to a Life Safety Point: the host has to agree to it,
    // as MakeDevice's host does.
    host->callbacks.CallbackLifeSafetyOperation = [](auto&&...) { return true; };
    return host;
  };
}

// A device that sends a response in at most `segments` segments, or none.
std::function<std::shared_ptr<FakeHost>()> SendingSegments(uint8_t segments) {
  // Built on MakeDevice, so the ReadPropertyMultiple requests that use it read the same objects
  // and values and differ in how the answer may be divided.
  return [segments] {
    auto host = MakeDevice();
    SegmentationSettings& settings = host->Device().GetSegmentationSettings();
    // With 0 segments the support is switched off as well as the number set to 0; for 1 and 4 the
    // support stays as MakeDevice left it.
    if (segments == 0) settings.supported = Segmentation::noSegmentation;
    settings.maxSegmentsToTransmit = segments;
    return host;
  };
}

// The writes that wait for device 9 to be found.
void AwaitDevice9(FakeHost& host) {
  DABTable& table = host.Device().GetAddressBindings();
  // The binding is acquired first, so that device 9 is one the table is looking for when the I-Am
  // arrives. That I-Am carries C4 02 00 00 09, which is type 8 (Device), instance 9.
  table.Acquire(9);
  // Both writes go to the same property and differ in the value alone, so the table is handed a
  // second pending write for a target that already has one.
  for (const double value : {1.0, 2.0}) {
    table.RememberPendingWrite({{9, {ObjectType::analogValue, 1}, PropertyId::presentValue}, 8, Datatype::real, value});
  }
}

TEST_F(LinksAndObjectsSweep, WhatAPeerAsksOfADevice) {
  // Read octet by octet: 00 is a confirmed request, 05 the size accepted, 61 the invoke ID, 0F
  // WriteProperty. Then follow the object 06 40 00 01, property 85 hex = 133, and between 3E and
  // 3F the value 11, TRUE.
  const Act enableLog = "00 05 61 0F 0C 06 40 00 01 19 85 3E 11 3F";  // Enable of Event Log 1
  // From device 9, of its Analog Input 1, an out-of-range event that needs no acknowledgement.
  const std::string notification =
      " 09 01 1C 02 00 00 09 2C 00 00 00 01 3E 19 05 3F 49 01 59 64 69 01 89 01 99 00 A9 02 B9 00 CE 1E 0E 29 01 0F 1A "
      "04 00 1F CF";
  // The first two octets of the ReadPropertyMultiple requests choose the way the answer goes. 02
  // says that the peer accepts a segmented response and 00 that it does not; the low digit of the
  // second octet is the APDU size it takes, 5 for 1476 octets and 0 for 50. With SendingSegments
  // this gives a segmented answer, one that must fit in a single APDU, and one that cannot fit.
  Sweep([&] {
    return std::vector<Operation>{
        Living("an I-Am of a device that writes wait for", MakeDevice, {std::function<void(FakeHost&)>(AwaitDevice9)},
               {"10 00 C4 02 00 00 09 22 01 E0 91 03 21 07"}),
        Living("a You-Are that gives the device another instance", MakeDevice, {},
               {"10 0E 21 07 75 04 00 4D 4F 44 75 04 00 53 4E 31 C4 02 00 00 0B"}),
        Living("a SubscribeCOVPropertyMultiple of no lifetime", MakeDevice, {},
               {"00 05 44 1E 09 15 19 00 29 00 39 05 4E 0C 00 80 00 01 1E 0E 09 55 0F 1C 3F 80 00 00 29 01 1F 4F"}),
        Living("a ReadPropertyMultiple of all of the device, in at most four segments", SendingSegments(4), {},
               {"02 75 01 0E 0C 02 05 EF 9E 1E 09 08 1F"}),
        Living("a ReadPropertyMultiple of all of the device, unsegmented", SendingSegments(0), {},
               {"00 05 01 0E 0C 02 05 EF 9E 1E 09 08 1F"}),
        Living("a ReadPropertyMultiple of all of the device, too large for one segment of 50 octets",
               SendingSegments(1), {}, {"02 70 01 0E 0C 02 05 EF 9E 1E 09 08 1F"}),
        Living("a DeviceCommunicationControl for a minute, which the device outlives", MakeDevice, {},
               {"00 05 02 11 09 01 19 01", uint64_t{30}, std::function<void(FakeHost & host)>([](FakeHost& host) {
                  // Falls 30 seconds into the minute for which communication is disabled, so the
                  // change of value is reported to a stack that has been told to keep quiet. The
                  // 40 seconds that follow bring the total to 70, past the 60 asked for, and the
                  // closing read finds the device answering again.
                  host.stack.UpdateValue(FakeHost::kDevice, {ObjectType::analogValue, 1}, PropertyId::presentValue);
                  host.Run();
                }),
                uint64_t{40}}),
        Living("a ReinitializeDevice through a backup and a restore", MakeDevice, {},
               {"00 05 03 14 09 03", "00 05 04 14 09 04", "00 05 05 14 09 05", "00 05 06 14 09 06", "00 05 07 14 09 05",
                "00 05 08 14 09 07"}),
        Living("a ConfirmedEventNotification to a device that logs events", MakeDevice, {enableLog},
               {"00 05 09 02" + notification}),
        Living("a LifeSafetyOperation of every object", MakeDevice, {}, {"00 05 0A 1B 09 01 1C 00 61 62 63 29 01"}),
        Living("a LifeSafetyOperation of a Life Safety Point", MakeDeviceWithA(ObjectType::lifeSafetyPoint), {},
               {"00 05 0A 1B 09 01 1C 00 61 62 63 29 04 3C 05 40 00 01"}),
        Living(
            "a ConfirmedEventNotification that a Notification Forwarder passes on",
            MakeDeviceWithA(ObjectType::notificationForwarder),
            {"00 05 62 0F 0C 0C C0 00 01 19 66 3E 82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 0A 21 01 10 82 05 "
             "E0 3F"},
            {"00 05 63 02" + notification}),
        Living("a CreateObject and a DeleteObject", MakeDevice, {},
               {"00 05 0B 0A 0E 1C 00 80 00 05 0F", "00 05 0C 0B C4 00 80 00 05"}),
        Living("an event log that time enables", MakeDevice, {enableLog}, {uint64_t{3}}),
    };
  });
}

// Schedule `instance` is given references to two objects of devices 9 and 10, whose bindings it holds.
Act WritingElsewhere(uint32_t instance) {
  // Usable as an act and as preparation: in a Living's `before` it sets the references up, and
  // among the acts the setting itself is what runs out of memory.
  return std::function<void(FakeHost&)>([instance](FakeHost& host) {
    // Declared outside the Pause, so that the filled vector lives on to be handed over after the
    // Pause has ended.
    std::vector<PropertyReferenceEntry> references;
    {
      // Filling the vector is the test's own allocation. Without the Pause the sweep would also
      // fail here, before the stack has been asked for anything.
      const FailingAllocator::Pause pause;
      references = {{9, {ObjectType::analogValue, 1}, PropertyId::presentValue},
                    {10, {ObjectType::binaryValue, 2}, PropertyId::presentValue}};
    }
    // A Schedule without a state makes the act do nothing, and no expectation fails. Operations
    // that use it must therefore have given that instance a state first.
    if (auto* schedule = host.Device().FindState<BACnetStackSchedule>(instance)) {
      // The vector is moved in, so handing it over takes no memory of its own, and the allocations
      // that fail from here on are those of SetReferences.
      schedule->SetReferences(host.Device(), std::move(references));
    }
  });
}

// Objects that a peer writes lists and special events into, and reads them back from.
TEST_F(LinksAndObjectsSweep, ListsAndEventsOfObjects) {
  // Unlike MakeDeviceWithA, this adds nothing to what the row's device serves. Living does not
  // need a particular name, just an answer that agrees with an earlier one.
  const auto with = [](ObjectType type) { return [type] { return MakeDeviceWith(StateRowOf(type)); }; };
  // A special event of 2024-05-01 that relinquishes at noon, at priority 16.
  const std::string exception = "0E 0C 7C 05 01 03 0F 2E B4 0C 00 00 00 00 2F 39 10";
  // WriteProperty (0F) of Schedule 1, 04 40 00 01, property 26 hex = 38, with the event between 3E
  // and 3F. It is an act in the first operation and preparation in the second, where the event
  // already exists when it is read and replaced.
  const std::string writeException = "00 05 21 0F 0C 04 40 00 01 19 26 3E " + exception + " 3F";
  // Present_Value of Analog Value 1 of device 9.
  const std::string remote = "0C 00 80 00 01 19 55 3C 02 00 00 09";
  // Credentials and Members of an Access User: Access Credentials 1 and 2, the first of this device and of device 9.
  const std::string references = "1C 08 00 00 01 0C 02 00 00 09 1C 08 00 00 02";
  // 29 01 after the property is an array index: the exception schedule is read whole and as
  // element 1, and element 1 is also written alone. For the Access User, service 09 is
  // RemoveListElement, sent once for each of the two lists after both have been written and read.
  Sweep([&] {
    return std::vector<Operation>{
        Living("a Schedule's exception written and read", with(ObjectType::schedule), {},
               {writeException, "00 05 22 0C 0C 04 40 00 01 19 26", "00 05 23 0C 0C 04 40 00 01 19 26 29 01"}),
        Living("a Schedule's exception read and written again", with(ObjectType::schedule), {writeException},
               {"00 05 24 0C 0C 04 40 00 01 19 26", "00 05 25 0F 0C 04 40 00 01 19 26 29 01 3E " + exception + " 3F"}),
        Living("a Schedule's references to another device written", with(ObjectType::schedule), {},
               {"00 05 26 0F 0C 04 40 00 01 19 36 3E " + remote + " 3F", uint64_t{2}}),
        Living("an Access User's lists written, read and shortened", with(ObjectType::accessUser), {},
               {"00 05 27 0F 0C 08 C0 00 01 1A 01 09 3E " + references + " 3F",
                "00 05 28 0F 0C 08 C0 00 01 1A 01 1E 3E " + references + " 3F", "00 05 29 0C 0C 08 C0 00 01 1A 01 09",
                "00 05 2A 0C 0C 08 C0 00 01 1A 01 1E", "00 05 2B 09 0C 08 C0 00 01 1A 01 09 3E 1C 08 00 00 01 3F",
                "00 05 2C 09 0C 08 C0 00 01 1A 01 1E 3E 1C 08 00 00 02 3F"}),
        Living("a Schedule that writes to another device", with(ObjectType::schedule), {},
               {WritingElsewhere(kInstance)}),
        // A Schedule that a peer created, to which the host gave a state.
        Living("a Schedule that writes to another device, deleted", MakeDevice,
               {"00 05 40 0A 0E 1C 04 40 00 05 0F", std::function<void(FakeHost&)>([](FakeHost& host) {
                  // The middle step of three whose order matters: the peer's CreateObject makes
                  // Schedule 5, this gives it a state, and WritingElsewhere(5) then finds that
                  // state and sets its references. The DeleteObject under test so has bindings to
                  // devices 9 and 10 to let go of.
                  EXPECT_TRUE(StateRowOf(ObjectType::schedule).add(host.Device(), 5));
                }),
                WritingElsewhere(5)},
               {"00 05 41 0B C4 04 40 00 05"}),
        Living("a You-Are to a device whose Schedule writes to another device", MakeDevice, {WritingElsewhere(1)},
               {"10 0E 21 07 75 04 00 4D 4F 44 75 04 00 53 4E 31 C4 02 00 00 0B"}),
        Living("a Program told to load", with(ObjectType::program), {},
               {"00 05 2D 0F 0C 04 00 00 01 19 5A 3E 91 01 3F"}),
    };
  });
}

// Objects that work on their own as time passes: the logs, the lighting outputs, the doors and access points, with a
// peer subscribed to each so that what changes is told.
TEST_F(LinksAndObjectsSweep, ObjectsAsTimePasses) {
  // Returns a maker for Living. It builds on MakeDeviceWithA, so the object under test has its
  // state and the device its name.
  const auto subscribed = [](ObjectType type, std::string object) {
    return [type, object] {
      auto host = MakeDeviceWithA(type)();
      // The value that the Trend Log is told to log and that changeValue alters. It is added for
      // the other types too, so one maker serves them all.
      host->stack.AddObject(FakeHost::kDevice, {ObjectType::analogValue, 1});
      host->Serve({ObjectType::analogValue, 1}, PropertyId::presentValue, 20.0f);
      // SubscribeCOV (05) for process 12 hex = 18, with unconfirmed notifications (29 00) and a
      // lifetime of 3C hex = 60 seconds. The longest operation lets 1 + 5 + 30 = 36 seconds pass,
      // so the subscription lasts through it; longer waits need a longer lifetime here.
      Play(*host, "00 05 70 05 09 12 1C " + object + " 29 00 39 3C");
      // Takes away what the subscribing brought forth, such as its acknowledgement.
      host->TakeSent();
      return host;
    };
  };
  const std::string eventLog = "06 40 00 01";
  const std::string trendLog = "05 00 00 01";
  const std::string lighting = "0D 80 00 01";
  const std::string binaryLighting = "0D C0 00 01";
  const std::string door = "07 80 00 01";
  const std::string point = "08 40 00 01";
  // Builds a WriteProperty. The property is passed with its tag, since the tag depends on the
  // length: "19 85" is one octet, 133, and "1A 01 7C" two, 380. No priority is sent, so a
  // commandable property is written at the default of 16.
  const auto write = [](const std::string& object, const std::string& property, const std::string& value) -> Act {
    return "00 05 71 0F 0C " + object + " " + property + " 3E " + value + " 3F";
  };
  // Two steps in a fixed order: the host first holds the new value, then the stack is told. The
  // other way round the stack could still read 20.0 and see no change.
  const Act changeValue = std::function<void(FakeHost&)>([](FakeHost& host) {
    {
      // Storing the value in the host is not the stack's allocation.
      const FailingAllocator::Pause pause;
      host.Serve({ObjectType::analogValue, 1}, PropertyId::presentValue, 21.0f);
    }
    // Reports that the property changed, and is open to failure like the Run after it: the
    // subscribed peer and the log may both need memory to follow the change.
    host.stack.UpdateValue(FakeHost::kDevice, {ObjectType::analogValue, 1}, PropertyId::presentValue);
    host.Run();
  });
  // The waits are chosen to outlast what they watch. The fade asks for 07 D0 = 2000 ms and gets
  // three seconds; the Event Log's stop time is five seconds on and gets nine; the warnings with
  // an Egress_Time of 2 get 1 + 2 = 3 seconds. Shorter waits would leave the end of the work
  // unswept.
  Sweep([&] {
    return std::vector<Operation>{
        Living("an Event Log enabled, which time keeps logging", subscribed(ObjectType::eventLog, eventLog), {},
               {write(eventLog, "19 85", "11"), uint64_t{2}, write(eventLog, "19 85", "10"), uint64_t{2}}),
        // Its Stop_Time is 12:00:05 of the day, five seconds on.
        Living("an Event Log whose stop time passes", subscribed(ObjectType::eventLog, eventLog),
               {write(eventLog, "19 8F", "A4 7C 05 01 03 B4 0C 00 05 00"), write(eventLog, "19 85", "11")},
               {uint64_t{3}, uint64_t{3}, uint64_t{3}}),
        Living("a Trend Log of a value's changes", subscribed(ObjectType::trendLog, trendLog),
               {write(trendLog, "19 84", "0C 00 80 00 01 19 55"), write(trendLog, "19 C5", "91 01"),
                write(trendLog, "19 85", "11")},
               {changeValue, uint64_t{1}}),
        Living("a Lighting Output fading", subscribed(ObjectType::lightingOutput, lighting), {},
               {write(lighting, "1A 01 7C", "09 01 1C 42 C8 00 00 4A 07 D0"), uint64_t{1}, uint64_t{1}, uint64_t{1}}),
        Living("a Binary Lighting Output told to warn", subscribed(ObjectType::binaryLightingOutput, binaryLighting),
               {}, {write(binaryLighting, "19 55", "91 02"), uint64_t{1}, uint64_t{5}, uint64_t{30}}),
        Living("an Access Door pulsed", subscribed(ObjectType::accessDoor, door), {write(door, "19 E6", "21 02")},
               {write(door, "19 55", "91 02"), uint64_t{1}, uint64_t{1}, uint64_t{2}}),
        Living("an Access Point that the host takes out of service", subscribed(ObjectType::accessPoint, point),
               {std::function<void(FakeHost&)>([](FakeHost& host) {
                 // The starting point: the stack spends a second with the point in service, so
                 // that the later TRUE is a change and not the first value seen. No Pause is
                 // needed here, as `before` runs within Living's.
                 host.Serve({ObjectType::accessPoint, kInstance}, PropertyId::outOfService, false);
                 host.Advance(1);
               })},
               {std::function<void(FakeHost&)>([](FakeHost& host) {
                 {
                   // Here the call is an act, so the host's own storing of the value has to be
                   // kept from failing.
                   const FailingAllocator::Pause pause;
                   host.Serve({ObjectType::accessPoint, kInstance}, PropertyId::outOfService, true);
                 }
                 // The host does not call UpdateValue for this change. It is the passing second
                 // that gives the stack the occasion to notice it.
                 host.Advance(1);
               })}),
        // FD_BBMD_Address hub.example:47808.
        Living("a Network Port given a network number and a BBMD to register with",
               [] {
                 // MakeDevice is extended, since the writes below go to its BACnet/IP port object.
                 auto host = MakeDevice();
                 for (const PropertyId property : {PropertyId::networkNumber, PropertyId::fdBbmdAddress}) {
                   // A peer's write needs the property to be writable. The writes name the object
                   // as 0E 00 00 01, type 56 (Network Port), instance 1, so they meet this setting
                   // as long as kIpPort is 1.
                   host->Device().SetPropertyWritable({ObjectType::networkPort, FakeHost::kIpPort}, property, true);
                 }
                 return host;
               },
               {},
               {write("0E 00 00 01", "1A 01 A9", "21 05"),
                write("0E 00 00 01", "1A 01 A2", "0E 2D 0C 00 68 75 62 2E 65 78 61 6D 70 6C 65 0F 1A BA C0")}),
        // Egress_Time 2 s and Blink_Warn_Enable, the light on, then a command that warns before it acts.
        Living("a Binary Lighting Output told to warn and then go off",
               subscribed(ObjectType::binaryLightingOutput, binaryLighting),
               {write(binaryLighting, "1A 01 79", "21 02"), write(binaryLighting, "1A 01 75", "11"),
                write(binaryLighting, "19 55", "91 01")},
               {write(binaryLighting, "19 55", "91 03"), uint64_t{1}, uint64_t{2}}),
        Living("a Lighting Output told to warn and then relinquish", subscribed(ObjectType::lightingOutput, lighting),
               {write(lighting, "1A 01 79", "21 02"), write(lighting, "1A 01 75", "11"),
                write(lighting, "19 55", "44 42 48 00 00")},
               {write(lighting, "1A 01 7C", "09 09 59 10"), uint64_t{1}, uint64_t{2}}),
        // The peer that commanded a slot names itself its value source, an address.
        Living("an Access Door's value source named by the writer of its slot",
               subscribed(ObjectType::accessDoor, door), {"00 05 72 0F 0C " + door + " 19 55 3E 91 01 3F 49 08"},
               {"00 05 73 0F 0C " + door + " 1A 01 B1 3E 2E 21 00 65 06 C0 A8 01 14 BA C0 2F 3F 49 08"}),
        Living("a Life Safety Point's value source named by the writer of its mode",
               subscribed(ObjectType::lifeSafetyPoint, "05 40 00 01"), {write("05 40 00 01", "19 A0", "91 01")},
               {write("05 40 00 01", "1A 01 B1", "2E 21 00 65 06 C0 A8 01 14 BA C0 2F")}),
    };
  });
}

// A renewal of the operational certificate of a peer's BACnet/SC port 2, whose signing request (File 2) the host has
// been handed: the host supplies the certificate, which the procedure writes to File 1.
TEST_F(LinksAndObjectsSweep, ACertificateSuppliedForARenewal) {
  Sweep([] {
    return std::vector<Operation>{
        {"a certificate supplied for a renewal", [] {
           auto host = std::make_shared<FakeHost>();
           // Holds the number that Start returns, which the trial needs to say whose certificate
           // it supplies.
           auto procedure = std::make_shared<uint32_t>();
           {
             // The whole exchange up to the signing request is preparation; memory runs out only
             // from the supplying on.
             const FailingAllocator::Pause pause;
             host->AddIpDevice();
             host->callbacks.HookRemoteFileProcedureData = [](auto&&...) {};
             host->Run();
             RemoteFileProcedureOrder order;
             order.kind = RemoteFileProcedureKind::renewOperationalCertificate;
             order.connectionString = Hex(FakeHost::kPeerIpAddress);
             order.networkPortInstance = FakeHost::kIpPort;
             // The answers below name the same port: 0E 00 00 02 is Network Port 2. Changing one
             // means changing the other.
             order.remoteNetworkPort = 2;
             *procedure = host->stack.GetRemoteFileProcedures().Start(std::move(order));
             // Lets the procedure send its first request, which the loop then answers.
             host->Run();
             // One answer for each step of the procedure, in the order it asks. The first two are
             // ReadProperty acknowledgements that give File 2 (02 80 00 02) and File 1 (02 80 00
             // 01). The third acknowledges an AtomicReadFile: end of file reached (11), from
             // position 0, the two octets AA BB.
             for (const char* answer :
                  {"30 ii 0C 0C 0E 00 00 02 1A 01 FD 3E C4 02 80 00 02 3F",
                   "30 ii 0C 0C 0E 00 00 02 1B 40 00 02 3E C4 02 80 00 01 3F", "30 ii 06 11 0E 31 00 62 AA BB 0F"}) {
               // Searched from the back for the newest confirmed request. Four octets of BACnet/IP
               // header and two of NPDU put the APDU at octet 6, whose high four bits are 0 for a
               // confirmed request, and its invoke ID at octet 8. Hence the need for more than 8
               // octets, which is tested before octet 6 is read.
               const auto request = std::ranges::find_if(host->sent.rbegin(), host->sent.rend(), [](const auto& sent) {
                 return sent.octets.size() > 8 && sent.octets[6] >> 4 == 0;
               });
               // With no request waiting there is no invoke ID to answer, so the remaining answers
               // are left out.
               if (request == host->sent.rend()) break;
               std::string apdu = answer;
               // An answer is matched to its request by the invoke ID, which the stack chooses, so
               // "ii" is replaced by the one just seen: for octet 07, "30 ii 0C" becomes "30 07
               // 0C".
               apdu.replace(apdu.find("ii"), 2, ToHex({&request->octets[8], 1}));
               // Has to come after the invoke ID is copied, because `request` points into the
               // frames taken away here. It also keeps the next search from finding a request that
               // has been answered.
               host->TakeSent();
               QueueIp(*host, "01 00 " + apdu);
               host->Run();
             }
             host->TakeSent();
           }
           RunInHost(host->callbacks);
           // A Trial with no second function: there is no result to compare, and what the sweep
           // demands of all operations is all that is judged.
           return Trial{[host, procedure] {
             // 600 octets of one value stand in for a certificate, so its content is not one that
             // could be parsed. Being static, it is made once and shared by the later runs.
             static const Octets8 kCertificate(600, 0xC5);
             // Supplying and the Run after it are both under failure. Nothing is queued to answer
             // the write to File 1, so the trial ends with the procedure still waiting.
             host->stack.GetRemoteFileProcedures().SupplyCertificate(*procedure, kCertificate);
             host->Run();
           }};
         }}};
  });
}

// A value of an addressing type or of a table, made fresh and given to its setters: afterwards it is invalid, or
// encodes what the whole run made of it.
template <class Value>
Operation Setting(std::string name, std::function<void(Value&)> set) {
  // Shared between the trials, as in Living: the first valid encoding is stored here and later
  // ones are held against it.
  auto whole = std::make_shared<std::optional<Octets8>>();
  return {std::move(name), [=] {
            // A fresh value for each trial, so that nothing a failed setter left behind carries
            // over.
            auto value = std::make_shared<Value>();
            return Trial{[=] { set(*value); },
                         [=]() -> std::string {
                           // The check encodes and compares, which takes memory of its own that
                           // must not fail.
                           const FailingAllocator::Pause pause;
                           // Invalid is an accepted end for a setter that ran out of memory. What
                           // is not accepted is a value that calls itself valid and holds
                           // something half set.
                           if (!value->IsValid()) return {};
                           const Octets8 encoding = EncodingOf(*value);
                           if (!whole->has_value()) *whole = encoding;
                           // Compared octet for octet, so a setter that kept the old choice but
                           // marked the value valid would be reported with its encoding.
                           return encoding == **whole ? "" : "a valid value encodes " + ToHex(encoding);
                         }};
          }};
}

TEST_F(LinksAndObjectsSweep, SettersOfAddressesAndRecipients) {
  // Static, so that the setters below can use it without capturing it, and filled before Sweep
  // starts, so that no trial pays for it.
  static const Octets8 kAddress = Hex("C0 A8 01 0A");
  // The time is 2024-05-01 at 12:00 UTC, made under a Pause so that the entry's setter, and not
  // the building of its argument, is what the sweep exercises.
  static const BACnetDateTime kLastIAm = [] {
    const FailingAllocator::Pause pause;
    return BACnetDateTime(1'714'564'800, 0);
  }();
  Sweep([] {
    return std::vector<Operation>{
        Setting<BACnetHostAddress>("a host address set to an IP address and then to none",
                                   [](BACnetHostAddress& host) {
                                     // Setting none after an address makes the value drop what it
                                     // held. The encoding compared is that of no host, and a
                                     // failure in the first call must not show through in it.
                                     host.SetIpAddress(kAddress);
                                     host.SetNone();
                                   }),
        Setting<BACnetHostNPort>("a host and port set to a name, to no host and to a port",
                                 [](BACnetHostNPort& host) {
                                   // The port is set last and on a value whose host has already
                                   // been taken back, so the pair is put together from parts that
                                   // changed in between.
                                   host.SetHostName("hub.example");
                                   host.SetHostNone();
                                   host.SetPort(47808);
                                 }),
        Setting<BACnetHostNPort>("a host and port given only its port", [](BACnetHostNPort& host) { host.SetPort(1); }),
        Setting<BACnetProcessIdSelection>("a process identifier selection set to a number and to NULL",
                                          [](BACnetProcessIdSelection& selection) {
                                            // From one choice to the other: the number 5 must be
                                            // gone once NULL has been set.
                                            selection.SetProcessIdentifier(5);
                                            selection.SetNull();
                                          }),
        Setting<BACnetRecipient>("a recipient set to a device, and to no device",
                                 [](BACnetRecipient& recipient) {
                                   // The second call passes a default-made identifier, which names
                                   // no device, so the setter also meets an argument it has to
                                   // turn into an unset recipient.
                                   recipient.SetDevice(BACnetPrimitiveObjectIdentifier(ObjectType::device, 9));
                                   recipient.SetDevice(BACnetPrimitiveObjectIdentifier());
                                 }),
        Setting<BACnetDestination>("a destination sent to a device, on a day and at a time",
                                   [](BACnetDestination& destination) {
                                     // The two questions after this are asked for the work they
                                     // do, and their answers are dropped. The first is about
                                     // 2024-05-01 at 12:00 UTC, the second about a time of -1,
                                     // before the epoch.
                                     destination.SetRecipientDevice(9);
                                     destination.IsValidDayAndTime(1'714'564'800, 0);
                                     destination.IsValidDayAndTime(-1, 0);
                                   }),
        Setting<BACnetDeviceAddressProxyTableEntry>("a proxy table entry given its last I-Am's time",
                                                    [](BACnetDeviceAddressProxyTableEntry& entry) {
                                                      entry.SetLastIAmTime(kLastIAm);
                                                      entry.UpdateValid();
                                                    }),
    };
  });
}

// A packet as a frame between the stack's own devices carries it: decoded from an NPDU, then encoded whole and into
// each smaller room. A room that is too small, or memory that runs out, gives no octets.
TEST_F(LinksAndObjectsSweep, PacketsEncoded) {
  Sweep([] {
    std::vector<Operation> operations;
    for (const auto& [name, npdu] : std::vector<std::pair<std::string, std::string>>{
             {"an I-Am-Router-To-Network", "01 80 01 00 28 00 32"},
             {"an Initialize-Routing-Table-Ack", "01 80 07 02 00 28 01 02 AA BB 00 32 02 00"},
             {"a Reject-Message-To-Network for another network", "01 A0 00 1E 01 05 FF 03 01 00 28"},
             {"a vendor's network layer message", "01 80 80 01 04 DE AD"},
             {"a ReadProperty", "01 04 00 05 01 0C 0C 02 05 EF 9E 19 4D"},
             {"an APDU of no known type", "01 00 90 00"},
         }) {
      // Decoded once while the list is built and then shared by the trials of its operation, so
      // encoding must leave the packet as it was.
      auto packet = std::make_shared<BACnetPacket>();
      BACnetStackErrorContainer error;
      // The second octet tells what the NPDU carries: with its top bit set, as in 80 and A0, a
      // network layer message, and without it, as in 04 and 00, an APDU. The first four samples
      // are of the one kind and the last two of the other.
      packet->Decode(Hex(npdu), error);
      // Room to spare for these short packets. The vector is then cut to the length that Encode
      // returns and becomes the standard for the check.
      Octets8 whole(1500);
      whole.resize(packet->BACnetPacket::Encode(whole, error));
      operations.push_back({name + ", encoded", [packet, whole] {
                              auto encoded = std::make_shared<std::vector<Octets8>>();
                              {
                                const FailingAllocator::Pause pause;
                                // Rooms from one octet to one more than is needed: a packet of 4
                                // octets gets rooms of 1 to 5, three too small, one exact and one
                                // with an octet over.
                                for (size_t size = 1; size <= whole.size() + 1; ++size) encoded->emplace_back(size);
                              }
                              // Made before the trial, with a zero for each room. The trial can
                              // then store its lengths without taking memory, and a room that was
                              // never reached counts as one that gave nothing.
                              auto used = std::make_shared<std::vector<size_t>>(encoded->size());
                              return Trial{[packet, encoded, used] {
                                             for (size_t index = 0; index < encoded->size(); ++index) {
                                               // A new container for each room, so an error from a
                                               // room that was too small does not reach the next.
                                               BACnetStackErrorContainer error;
                                               (*used)[index] = packet->BACnetPacket::Encode((*encoded)[index], error);
                                             }
                                           },
                                           [whole, encoded, used]() -> std::string {
                                             for (size_t index = 0; index < encoded->size(); ++index) {
                                               const size_t length = (*used)[index];
                                               // No octets is the proper answer both to too little
                                               // room and to memory that ran out, so it passes
                                               // without asking which it was.
                                               if (length == 0) continue;
                                               // Only the part that Encode says it used is
                                               // compared; the rest of a room that is larger than
                                               // needed stays out of it.
                                               const Octets8 octets((*encoded)[index].begin(),
                                                                    (*encoded)[index].begin() + length);
                                               if (octets != whole) return "encodes " + ToHex(octets);
                                             }
                                             return {};
                                           }};
                            }});
    }
    return operations;
  });
}

// The data link layer, as the stack makes it.
TEST_F(LinksAndObjectsSweep, TheDataLinkLayerMade) {
  // The layer is a local of the trial, so whatever was made is also destroyed while the sweep
  // watches, including the parts of one that could not be finished.
  Sweep([] {
    return std::vector<Operation>{
        {"the data link layer made",
         [] { return Trial{[] { std::unique_ptr<BACnetDataLinkLayer> layer = TryMake<BACnetDataLinkLayer>(); }}; }}};
  });
}

constexpr uint32_t kIpv6Port = 6;

// A device on BACnet/IP and on BACnet/IPv6 port 6, as node 2001::1 at port 47808.
std::shared_ptr<FakeHost> MakeIpv6Device() {
  auto host = MakeDevice();
  // Network number 0 with the quality unknown: the port is added without being told which network
  // it is on.
  EXPECT_TRUE(host->stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kIpv6Port, NetworkType::ipv6,
                                                                ProtocolLevel::bacnetApplication, 0,
                                                                NetworkNumberQuality::unknown));
  // Sixteen octets of address and two of port: BA C0 is 186 * 256 + 192 = 47808.
  host->stack.GetDataLinkLayer().GetIpv6DataLink().SetLocalAddress(
      BIpv6Address{0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xBA, 0xC0});
  // Lets the new port do what it does on starting, and the next line drops those frames, so that
  // they do not count as the trial's.
  host->Run();
  host->TakeSent();
  return host;
}

// What the stack asks of its data link layer beside frames: the host's addresses read again, a device renumbered, and
// the links found by their ports, addresses and connections. A failure may leave a link's address as it was.
TEST_F(LinksAndObjectsSweep, TheDataLinkLayerAsked) {
  // A Living without its closing read: the trials here have no check of their own, as a failure
  // may leave the link layer as it was before the call.
  const auto asking = [](std::string name, std::function<std::shared_ptr<FakeHost>()> make,
                         std::function<void(FakeHost&)> ask) -> Operation {
    return {std::move(name), [make, ask] {
              std::shared_ptr<FakeHost> host;
              {
                // The device is complete before the first failure; what `ask` does is exposed from
                // its first allocation on, unless it pauses itself.
                const FailingAllocator::Pause pause;
                host = make();
              }
              RunInHost(host->callbacks);
              return Trial{[host, ask] { ask(*host); }};
            }};
  };
  // Run on a plain device and on a router, so the same questions are met by links that exist and
  // by ones that do not: the port, connection or router port asked for need not be there. The
  // answers are dropped, since what counts is that asking lets no exception out.
  const auto lookups = [](FakeHost& host) {
    BACnetDataLinkLayer& layer = host.stack.GetDataLinkLayer();
    // Made once, under a Pause, the first time the lookups run. The hex is the test's to decode,
    // not the link layer's.
    static const Octets8 address = [] {
      const FailingAllocator::Pause pause;
      return Hex(FakeHost::kOwnIpAddress);
    }();
    layer.RefreshIpv4HostInfo();
    (void)layer.GetDeviceAddress(host.Device());
    (void)layer.AnySCNetworkPortCommandFailed();
    (void)layer.HasMstpByteModePort();
    (void)layer.FindDataLinkForNetworkPort(FakeHost::kIpPort);
    (void)layer.FindMstpDataLinkForNetworkPort(Router::kMstpPort);
    (void)layer.GetIpv4DataLinkForNetworkPort(FakeHost::kIpPort);
    (void)layer.FindIpv4DataLink({FakeHost::kDevice, FakeHost::kIpPort});
    (void)layer.FindIpv4DataLinkByLocalAddress(address);
    (void)layer.FindSCDataLinkForConnection("wss://hub.example");
    (void)layer.FindSCDataLinkByWebsocketUri("wss://hub.example");
    (void)layer.FindDataLinkByRouterPortId(DataLinkType::ipv4, 1);
    (void)layer.FindIpv4DataLinkByRouterPortId(1);
    (void)layer.FindMstpDataLinkByRouterPortId(2);
    (void)layer.IsSCRouterPortUnavailable(3);
    (void)layer.ResolveOutgoingDataLink(FakeHost::kIpPort);
    layer.RebindRouterPorts();
    // The lookup may give null, so the two calls that need a link are made only when one was
    // found.
    if (BACnetDataLink* link = layer.FindDataLinkForNetworkPort(FakeHost::kIpPort)) {
      (void)link->FindClaimingDevice();
      BACnetDataLinkLayer::ApplyRouterPortBinding(1, *link);
    }
  };
  Sweep([&] {
    return std::vector<Operation>{
        asking("a device on BACnet/IP", MakeDevice, lookups),
        asking(
            "a router between BACnet/IP and MS/TP",
            [] {
              auto router = std::make_shared<Router>(false);
              // The pointer leads to the router's host but shares ownership of the router, so the
              // router lives as long as someone holds its host.
              return std::shared_ptr<FakeHost>(router, &router->host);
            },
            lookups),
        asking("Network Ports of each kind added", MakeDevice,
               [](FakeHost& host) {
                 for (const auto& [port, type] : {std::pair{4u, NetworkType::ipv4}, std::pair{5u, NetworkType::mstp},
                                                  std::pair{6u, NetworkType::ipv6}}) {
                   // Port numbers and network numbers go together: ports 4, 5 and 6 get networks
                   // 40, 50 and 60, so no two of the added ports claim the same network.
                   host.stack.AddNetworkPortObjectWithNetworkNumber(
                       FakeHost::kDevice, port, type, ProtocolLevel::bacnetApplication,
                       static_cast<uint16_t>(port * 10), NetworkNumberQuality::configured);
                 }
                 host.Run();
               }),
        asking("a ReadProperty to a node on BACnet/IPv6 that its VMAC names, sent again", MakeIpv6Device,
               [](FakeHost& host) {
                 // Three octets, as long as a BACnet/IPv6 VMAC is. 00 00 07 is the number 7, the
                 // same device that the request asks for its name.
                 static const Octets8 kVmac = Hex("00 00 07");
                 // The request's content is built once under a Pause, which leaves the sending
                 // itself as what can fail.
                 static const PropertyArrays kReading = [] {
                   const FailingAllocator::Pause pause;
                   return PropertyArrays(ReadPropertyElement{ObjectType::device, 7, PropertyId::objectName});
                 }();
                 // Network 0 with an empty address sends it to the node on the port's own network.
                 host.stack.SendReadProperty(ConfirmedService::readProperty, {kVmac, kIpv6Port, 0, {}}, kReading);
                 host.Run();
                 // Nobody answers, so the waiting is what leads to the second sending that the
                 // operation's name speaks of.
                 host.Advance(4);
               }),
        asking("frames stored for a node on BACnet/IPv6 and an MS/TP station", MakeIpv6Device,
               [](FakeHost& host) {
                 // A whole BACnet/IPv6 unicast frame: 82 01, then the length 00 0D = 13 octets,
                 // the sender's VMAC 05 EF 9E, the receiver's 00 00 07, and an NPDU of 01 00 04.
                 // The length has to be kept in step when the frame is changed.
                 static const Octets8 kFrame = Hex("82 01 00 0D 05 EF 9E 00 00 07 01 00 04");
                 static const Octets8 kVmac = Hex("00 00 07");
                 static const Octets8 kStation = Hex("20");
                 BACnetDataLinkLayer& layer = host.stack.GetDataLinkLayer();
                 layer.SendEncodedToIpv6(kFrame, kVmac, false);
                 layer.SendEncodedToMstpPort(kFrame, kStation, Router::kMstpPort, false);
                 host.Run();
               }),
        asking(
            "a BACnet/IPv6 Network Port added in place of one deleted, whose link knows a peer",
            [] {
              auto host = MakeIpv6Device();
              // Node 7 broadcasts a Who-Is to the BACnet/IPv6 multicast group.
              const BIpv6Address node7{0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0xBA, 0xC0};
              const BIpv6Address group{0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0xC0, 0xBA, 0xC0};
              // Eleven octets, as its length 00 0B says, from VMAC 00 00 07. The frame comes from
              // node 7's address and is marked as a broadcast to the group, which is how the link
              // can tie that VMAC to an address.
              host->Queue({.octets = Hex("82 02 00 0B 00 00 07 01 00 10 08"),
                           .peer = {node7.begin(), node7.end()},
                           .port = kIpv6Port,
                           .broadcast = true,
                           .localEndpoint = {group.begin(), group.end()}});
              host->Run();
              // Comes after the Run, so that the link has handled node 7's frame before its port
              // goes away. Deleted earlier, the link would have no peer to forget.
              host->Device().DeleteObject({ObjectType::networkPort, kIpv6Port});
              host->TakeSent();
              return host;
            },
            [](FakeHost& host) {
              // Port 8, a number different from the deleted 6, so the object is a new one while a
              // link of the same kind is wanted again.
              host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kIpv6Port + 2, NetworkType::ipv6,
                                                               ProtocolLevel::bacnetApplication, 0,
                                                               NetworkNumberQuality::unknown);
            }),
        asking("a device renumbered", MakeDevice,
               [](FakeHost& host) {
                 host.stack.GetDataLinkLayer().RenumberDevice(FakeHost::kDevice, 12);
                 host.stack.UpdateDataLinkDeviceInstance(12, FakeHost::kDevice);
                 host.stack.RenumberVirtualNetworkPorts(0, 0);
               }),
    };
  });
}

// A device that the stack hosts behind its virtual router, on network 900, which the host's device asks through it.
TEST_F(LinksAndObjectsSweep, ADeviceBehindTheVirtualRouter) {
  constexpr uint32_t kHosted = 77;
  const auto make = [] {
    auto host = MakeDevice();
    BACnetDatabase& database = host->stack.GetDatabase();
    // The hosted device lives in the same database as the host's own, under its own instance, 77.
    EXPECT_TRUE(database.AddDevice(kHosted));
    BACnetDBDevice& hosted = *database.GetDBDevice(kHosted);
    hosted.SetInterface(host->stack);
    // Without this the hosted device would not be set to execute the ReadProperty that the trials
    // send it.
    hosted.SetServiceEnabled(ServicesSupported::readProperty, true);
    // The network comes before the device, which is placed on it by its number 900 in the next
    // line.
    EXPECT_TRUE(host->stack.GetNetworkLayer().AddVirtualNetwork(900));
    EXPECT_TRUE(host->stack.GetNetworkLayer().AddVirtualDevice(900, kHosted));
    host->Serve({ObjectType::device, kHosted}, PropertyId::objectName, std::string("the hosted device"));
    return host;
  };
  static const Octets8 kPeerAddress = Hex(FakeHost::kPeerIpAddress);
  // The address under which the virtual router knows device 77. Taking it from the router's own
  // function keeps the test in step with that encoding.
  static const SourceAddress kHostedAddress = BACnetVirtualRouter::EncodeDeviceAddress(kHosted);
  // Built once and shared by pointer, so copies of the act do not copy the request's content.
  const auto reading =
      std::make_shared<PropertyArrays>(ReadPropertyElement{ObjectType::device, kHosted, PropertyId::objectName});
  const Act read = std::function<void(FakeHost&)>([reading](FakeHost& host) {
    // The destination names network 900 and the hosted device's address on it, which is what makes
    // this a request for the virtual router and not for the peer whose address comes first.
    host.stack.SendReadProperty(ConfirmedService::readProperty,
                                {kPeerAddress, FakeHost::kIpPort, 900, kHostedAddress.Get()}, *reading);
    host.Run();
  });
  // The second operation follows the read with a Who-Is for 4D hex = 77 to 77, a range that holds
  // the hosted device alone, and then lets a second pass.
  Sweep([&] {
    return std::vector<Operation>{
        Living("a ReadProperty of the hosted device", make, {}, {read, uint64_t{1}}),
        Living("a ReadProperty of the hosted device, which a peer's Who-Is follows", make, {},
               {read, "10 08 09 4D 19 4D", uint64_t{1}}),
    };
  });
}

// A device that claims a second BACnet/SC data link for a second BACnet/SC Network Port.
TEST_F(LinksAndObjectsSweep, ASecondSecureConnectPort) {
  Sweep([] {
    return std::vector<Operation>{{"a second BACnet/SC Network Port", [] {
                                     // The node has already joined its hub when the trial starts,
                                     // so the failures fall on adding the second port and not on
                                     // connecting the first.
                                     std::shared_ptr<FakeScHost> host = JoinedToAHub();
                                     return Trial{[host] {
                                       host->stack.AddNetworkPortObjectWithNetworkNumber(
                                           FakeHost::kDevice, 7, NetworkType::secureConnect,
                                           ProtocolLevel::bacnetApplication, 70, NetworkNumberQuality::configured);
                                       host->Run();
                                     }};
                                   }}};
  });
}

// A BACnet/SC node that a peer sends an APDU that it cannot decode.
TEST_F(LinksAndObjectsSweep, AnUndecodableApduOverSecureConnect) {
  Sweep([] {
    std::vector<Operation> operations;
    for (const auto& [name, hex] : std::vector<std::pair<std::string, std::string>>{
             {"a ReadProperty cut short", "01 08 00 07 AA BB CC DD EE FF 01 04 00 05 01 0C 0C"},
             {"a request for a service that no device executes", "01 08 00 08 AA BB CC DD EE FF 01 04 00 05 01 1D 0C"},
         }) {
      // The octets before the NPDU are BACnet/SC's: 01 for an encapsulated NPDU, 08 for a sender's
      // address being present, two octets of message ID and the six of the address. In the first
      // sample the APDU ends right after the tag 0C, with no object identifier behind it.
      const FakeHost::Frame frame = FromTheHub(hex);
      operations.push_back({name, [frame] {
                              std::shared_ptr<FakeScHost> host = JoinedToAHub();
                              // Each trial joins a node of its own and gets the same frame, which
                              // was made before and is captured by value.
                              return Trial{[host, frame] { Deliver(*host, frame); }};
                            }});
    }
    return operations;
  });
}

// A proxying router between BACnet/IP and MS/TP whose MS/TP port knows a subordinate at MAC 10, and a Who-Is that a
// station on the line sends, or a peer on BACnet/IP.
TEST_F(LinksAndObjectsSweep, ASubordinateProxyAnswersAWhoIs) {
  const auto whoIs = [](std::string name, Step step) -> Operation {
    return {std::move(name), [step] {
              auto router = std::make_shared<Router>(true);
              {
                const FailingAllocator::Pause pause;
                auto* port = router->host.Device().FindState<BACnetStackNetworkPortMSTP>(Router::kMstpPort);
                // Switched off so that the binding and the I-Am given below are what the port
                // knows, and it does not go looking for stations itself while the trial's second
                // passes.
                port->SetAutoSubordinateDiscovery(false);
                // Device 10 on network 0, the line itself, at MAC 0A hex = 10.
                port->AddSubordinateAddressBinding({10, 0, Hex("0A")});
                // What the subordinate would have said of itself: device 10, APDUs of up to 480
                // octets, no segmentation (3), vendor 260. It is stamped with the host's present
                // time, so that it is fresh when the Who-Is arrives.
                port->CacheSubordinateIAm(0x0A, BACnetIAmRequest(10, 480, Segmentation{3}, 260), router->host.now);
                // Clears what the setting up produced before the trial begins.
                router->Drain();
              }
              return Trial{[router, step] {
                router->Play(step);
                // A second more, for whatever the router does not do at once on receiving the
                // Who-Is.
                router->host.Advance(1);
              }};
            }};
  };
  // In the two frames from BACnet/IP, 20 says that a destination follows: FF FF is all networks
  // and 00 1E is network 30. The length 00 after it makes it a broadcast there, and FF is the hop
  // count. The frame on the line has no destination and stays on its own network.
  Sweep([&] {
    return std::vector<Operation>{
        whoIs("a Who-Is on the line for a subordinate", FromMstp{0x20, "01 00 10 08"}),
        whoIs("a Who-Is that a peer on BACnet/IP broadcasts", FromIp{"01 20 FF FF 00 FF 10 08", true}),
        whoIs("a Who-Is for network 30 that a peer on BACnet/IP sends", FromIp{"01 20 00 1E 00 FF 10 08"}),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
