// What a device gathers into a set or a list that it is handed, with each allocation failing in turn: the property
// sets that Property_List and ReadPropertyMultiple's ALL, REQUIRED and OPTIONAL stand for, and the routing tables
// that the tick hands to the Network Ports. A call that answers false leaves what it was handed as it was. And the
// refusals that write a line, while the lines are held.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetBBMD.h"
#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetBVLLFDTEntry.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/ipv4/bvll/BACnetBVLL.h"
#include "stack/datalink/ipv4/bvll/ControlMessages.h"
#include "stack/datalink/ipv4/bvll/NpduMessages.h"
#include "stack/datalink/ipv6/BACnetIPv6Packet.h"
#include "stack/datalink/ipv6/HeldFrames.h"
#include "stack/datalink/mstp/BACnetMSTPPacket.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/types/tables/BACnetRouterEntry.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Adds nothing to the fixture it derives from; it gives these tests a suite name of their own, so
// that a gtest filter such as ProverPathsSweep.* runs them alone.
class ProverPathsSweep : public OutOfMemory {};

constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};
// The Network Port's instance is the number of the host's IP port, the same constant by which the
// last test finds the IPv4 data link.
constexpr BACnetObjectIdentifier kIpPortObject{ObjectType::networkPort, FakeHost::kIpPort};

// Dereferences the database's answer unchecked, so the host must have its device already, as one
// from MakeDeviceWithSettings has. The device is looked up anew at each call, so no lambda needs
// to keep a reference to it.
BACnetDBDevice& DeviceOf(FakeHost& host) { return *host.stack.GetDatabase().GetDBDevice(FakeHost::kDevice); }

// A device whose Analog Value has optional properties enabled for its type and for itself, and whose device address
// proxy is on, so that the Device and the Network Port gather the proxy's properties too.
std::shared_ptr<FakeHost> MakeDeviceWithSettings() {
  using enum PropertyId;
  auto host = std::make_shared<FakeHost>();
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  EXPECT_TRUE(device.AddObject(kValue));
  BACnetDatabase& database = host->stack.GetDatabase();
  // These three are enabled through the type's setting and the five below through the object's
  // own. The lists share no property, so a gathering that lost either layer would lack names that
  // the other cannot supply.
  for (const PropertyId property : {description, covIncrement, reliability}) {
    EXPECT_TRUE(database.SetPropertyByObjectTypeEnabled(FakeHost::kDevice, ObjectType::analogValue, property, true));
  }
  for (const PropertyId property : {eventState, outOfService, minPresValue, maxPresValue, resolution}) {
    EXPECT_TRUE(device.SetPropertyEnabled(kValue, property, true));
  }
  device.SetDeviceAddressProxyEnabled(true);
  host->Run();
  // Drops what the setup made the host send, so that a trial starts without it.
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// Each set is handed holding one property already, which a refusal keeps alone.
constexpr PropertyId kAlreadyThere = PropertyId::units;

// Each operation's factory builds a device and the expected result, then returns a Trial of two
// lambdas: the call, and a check that answers an empty string for a pass or words for what went
// wrong. Both lambdas capture by copy, so what the call writes and the check reads has to sit
// behind a shared_ptr; a plain variable would give each lambda a value of its own.
TEST_F(ProverPathsSweep, PropertySetsOfAnObject) {
  using enum PropertyId;
  struct Asked {
    BACnetObjectIdentifier object;
    PropertyId special;
  };
  const BACnetObjectIdentifier deviceObject{ObjectType::device, FakeHost::kDevice};
  const std::vector<Asked> asked = {{kValue, all},
                                    {kValue, required},
                                    {kValue, optional},
                                    {deviceObject, all},
                                    {deviceObject, optional},
                                    {kIpPortObject, optional},
                                    {kIpPortObject, required}};
  Sweep([&] {
    std::vector<Operation> operations;
    for (const Asked& ask : asked) {
      // The name shows the enumerators as numbers: for `all`, which is 8 in BACnet, on an Analog
      // Value, type 2, it reads "the properties that 8 stands for on type 2".
      operations.push_back(
          {"the properties that " + std::to_string(static_cast<unsigned>(ask.special)) + " stands for on type " +
               std::to_string(static_cast<unsigned>(ask.object.GetObjectType())),
           [ask] {
             auto host = MakeDeviceWithSettings();
             // What a whole run gathers, for the check.
             auto whole = std::make_shared<BACnetDBDevice::PropertySet>(BACnetDBDevice::PropertySet{kAlreadyThere});
             // The expected set starts from the same single property as the trial's set and comes
             // from the same device, so the check can ask for plain equality, with no allowance
             // for the property that was there first.
             EXPECT_TRUE(DeviceOf(*host).GetPropertiesForSpecialIdentifier(ask.object, ask.special, *whole));
             auto gathered = std::make_shared<BACnetDBDevice::PropertySet>(BACnetDBDevice::PropertySet{kAlreadyThere});
             // Starts false, so a call that never got as far as an answer would be held to the
             // rule for a refusal: the set must be unchanged.
             auto answer = std::make_shared<bool>(false);
             return Trial{[=] {
                            *answer =
                                DeviceOf(*host).GetPropertiesForSpecialIdentifier(ask.object, ask.special, *gathered);
                          },
                          [=]() -> std::string {
                            // Either answer is allowed, but no state in between. A false answer
                            // with units alone passes; a false answer with units and description
                            // fails, and so does a true answer with one property short.
                            if (*answer)
                              return *gathered == *whole ? "" : "it answers true with a set that is not whole";
                            return *gathered == BACnetDBDevice::PropertySet{kAlreadyThere}
                                       ? ""
                                       : "it answers false and has changed the set";
                          }};
           }});
    }
    // Property_List refuses the read, with an abort, when the set cannot be gathered.
    operations.push_back(
        {"Property_List of an Analog Value", [] {
           auto host = MakeDeviceWithSettings();
           auto whole = std::make_shared<std::vector<uint8_t>>();
           {
             const FailingAllocator::Pause pause;
             // The whole run has a value and an error of its own, which end with this block; the
             // trial below starts with empty ones. Only the encoding is kept, so the two lists are
             // compared as octets.
             BACnetAbstractSyntaxType value;
             BACnetStackErrorContainer error;
             EXPECT_TRUE(DeviceOf(*host).BuildPropertyList(kValue, {propertyList, {}, value, error}).IsServed());
             *whole = EncodingOf(value);
           }
           auto value = std::make_shared<BACnetAbstractSyntaxType>();
           auto error = std::make_shared<BACnetStackErrorContainer>();
           auto result = std::make_shared<PropertyResult>(PropertyResult::declined);
           return Trial{[=] {
                          *result = DeviceOf(*host).BuildPropertyList(kValue, {propertyList, {}, *value, *error});
                        },
                        [=]() -> std::string {
                          if (result->IsServed()) {
                            return EncodingOf(*value) == *whole ? "" : "a Property_List not whole";
                          }
                          // A failed result is not enough: the error must be an abort as well, so
                          // a refusal that reports an error of another kind does not pass. What a
                          // refused read left in the value is not looked at.
                          return result->IsFailed() && error->GetKind() == OutcomeKind::abort
                                     ? ""
                                     : "a Property_List refused without an abort";
                        }};
         }});
    return operations;
  });
}

// The process's stack made afresh: its layers, made by new, or nothing at all.
TEST_F(ProverPathsSweep, AStackMadeAfresh) {
  Sweep([] {
    std::vector<Operation> operations;
    operations.push_back({"a BACnetInterface made", [] {
                            // The unique_ptr sits inside a shared_ptr because a capture by copy
                            // cannot take a unique_ptr, and the check has to see what the call
                            // made.
                            auto made = std::make_shared<std::unique_ptr<BACnetInterface>>();
                            return Trial{[=] { *made = TryMake<BACnetInterface>(); },
                                         [=]() -> std::string {
                                           // Null passes: it is how TryMake reports that the stack
                                           // could not be made, and it leaves nothing to check. A
                                           // stack that was made must be usable enough to answer,
                                           // and hold no device yet.
                                           if (!*made) return {};
                                           return (*made)->GetDatabase().GetDefaultDevice() == nullptr
                                                      ? ""
                                                      : "a new stack holds a device";
                                         }};
                          }});
    return operations;
  });
}

// A routing table of two entries, each with a MAC address that memory must hold.
std::vector<BACnetRouterEntry> MakeTable(uint16_t firstNetwork) {
  std::vector<BACnetRouterEntry> entries(2);
  // Laid out as a BACnet/IP address: four octets of IPv4 address, then the UDP port with its high
  // octet first, so 0xBA, 0xC0 is 47808.
  const uint8_t mac[] = {10, 0, 0, 9, 0xBA, 0xC0};
  // The networks run on from the first: 20 gives 20 and 21, and 40 gives 40 and 41. The two tables
  // that the test below makes therefore share no network, and their readings can be told apart.
  EXPECT_TRUE(entries[0].SetRouterEntry(firstNetwork, mac, BACnetRouterEntry::Status::available));
  EXPECT_TRUE(entries[1].SetRouterEntry(firstNetwork + 1, mac, BACnetRouterEntry::Status::busy, 3));
  return entries;
}

TEST_F(ProverPathsSweep, RoutingTablesHandedToThePorts) {
  Sweep([] {
    std::vector<Operation> operations;
    operations.push_back({"routing tables handed to a device's Network Ports", [] {
                            auto host = MakeDeviceWithSettings();
                            std::string before;
                            std::string after;
                            // Filled under the pause and kept for the call, so that building the
                            // table is no part of what the trial makes fail.
                            auto tables = std::make_shared<std::map<uint16_t, std::vector<BACnetRouterEntry>>>();
                            {
                              const FailingAllocator::Pause pause;
                              // The port holds a table already, which a refused hand-over leaves.
                              EXPECT_TRUE(DeviceOf(*host).SetRoutingTables({{0, MakeTable(20)}}, true));
                              before = host->Read(kIpPortObject, PropertyId::routingTable);
                              (*tables)[0] = MakeTable(40);
                              // A second device, made the same way, shows how the port reads once
                              // the new table is taken. Handing it to the first device here would
                              // replace the old table, which the trial has to find in place.
                              auto other = MakeDeviceWithSettings();
                              EXPECT_TRUE(DeviceOf(*other).SetRoutingTables(*tables, true));
                              after = other->Read(kIpPortObject, PropertyId::routingTable);
                            }
                            auto answer = std::make_shared<bool>(false);
                            return Trial{[=] { *answer = DeviceOf(*host).SetRoutingTables(*tables, true); },
                                         [=]() -> std::string {
                                           const std::string read = host->Read(kIpPortObject, PropertyId::routingTable);
                                           // Each answer has one fitting text: networks 40 and 41
                                           // after true, 20 and 21 after false. An emptied table,
                                           // or one with only some of the new entries, matches
                                           // neither and is reported with its reading.
                                           if (read == (*answer ? after : before)) return {};
                                           return std::string(*answer ? "it answers true" : "it answers false") +
                                                  " and the port's Routing_Table reads " + read;
                                         }};
                          }});
    return operations;
  });
}

// Runs a call while the stack holds its lines, as it does over a step that comes again and again, in a hold of its
// own: the line that the call writes is what allocates.
template <class Call>
void Held(const Call& call) {
  // Declared ahead of the call, so it is destroyed after the call returns. One hold around several
  // calls could let a later line use memory that an earlier one had obtained, and then that line
  // would not allocate.
  const HeldLogLines held;
  call();
}

// The checks that refuse a call with a line of their own, with the lines held: each call answers as it does with every
// allocation.
TEST_F(ProverPathsSweep, RefusalsWhileLinesAreHeld) {
  using enum PropertyId;
  struct Refusal {
    std::string name;
    std::function<void(FakeHost&)> refuse;
  };
  const std::vector<Refusal> refusals = {
      {"a BVLL without a message asked what it holds",
       [](FakeHost&) {
         // One BVLL serves all these calls. The two setters among them are refused as well, so the
         // calls that follow still meet a BVLL without a message.
         BACnetBVLL bvll;
         Held([&] { (void)bvll.GetFunction(); });
         Held([&] { (void)bvll.GetLength(); });
         Held([&] { bvll.SetLength(4); });
         Held([&] { (void)bvll.HasNPDU(); });
         Held([&] { bvll.SetNPDULength(4); });
         Held([&] { (void)bvll.GetNPDUOffset(); });
         Held([&] { (void)bvll.GetNPDU(); });
         Held([&] { (void)bvll.GetNPDULength(); });
         Held([&] { (void)bvll.GetResultCode(); });
         Held([&] { (void)bvll.GetRegisterForeignDevice(); });
         Held([&] { (void)bvll.GetForwardedNPDU(); });
         Held([&] { (void)bvll.GetDeleteForeignDeviceTableEntry(); });
       }},
      {"a forwarded NPDU without its NPDU, a BBMD without its own entry and a frame that waited too long",
       [](FakeHost&) {
         BACnetBVLL bvll;
         const uint8_t originator[] = {10, 0, 0, 7, 0xBA, 0xC0};
         // This setup runs inside the trial and outside a hold, so its own allocation may be the
         // one that fails. It then stops here, since without the message the calls below would
         // only repeat the refusals of the previous group.
         if (!bvll.SetForwardedNPDU(originator)) return;
         Held([&] { (void)bvll.GetNPDU(); });
         const BACnetBBMD bbmd;
         Held([&] { (void)bbmd.GetHostBDTEntryPtr(); });
         HeldFrames frames;
         const uint8_t frame[] = {0x01, 0x00};
         (void)frames.Hold(frame, Ipv6Vmac{1, 2, 3}, 0);
         // The frame was handed over at time 0, so asking at 3600 makes its wait 3600. Hold's
         // answer is ignored: if it had no memory for the frame, this call simply finds none to
         // drop.
         Held([&] { (void)frames.DropUnanswered(3600); });
       }},
      {"a BVLL-Result asked for an NPDU",
       [](FakeHost&) {
         BACnetBVLL bvll;
         // Unlike the empty BVLL of the first group, this one holds a message, but a BVLC-Result
         // carries a result code and no NPDU.
         if (!bvll.SetResultCode(BvlcResultCode::success)) return;
         Held([&] { (void)bvll.GetNPDU(); });
         Held([&] { (void)bvll.GetNPDULength(); });
       }},
      {"a device given values out of range",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         BACnetDatabase& database = host.stack.GetDatabase();
         Held([&] { (void)device.SetSystemStatus(static_cast<DeviceStatus>(99)); });
         Held([&] { (void)device.SetBackupAndRestoreState(static_cast<BackupState>(99)); });
         Held([&] { (void)device.SetDeviceCommunicationControl(static_cast<EnableDisable>(9)); });
         Held([&] { (void)device.IsObjectTypeSupported(static_cast<ObjectType>(100)); });
         Held([&] { (void)device.IsConfirmedServiceSupported(static_cast<ConfirmedService>(13)); });
         Held([&] { (void)device.IsUnconfirmedServiceSupported(static_cast<UnconfirmedService>(99)); });
         Held([&] { (void)database.IsConfirmedServiceSupported(static_cast<ConfirmedService>(13)); });
         Held([&] { (void)database.IsUnconfirmedServiceSupported(static_cast<UnconfirmedService>(99)); });
         BACnetStackErrorContainer error;
         // The setup adds an Analog Value and no Analog Input, so instance 77 is an object that
         // the device lacks.
         Held([&] {
           (void)device.ObjectAndPropertyExists({ObjectType::analogInput, 77}, presentValue, false, false, error);
         });
         Held([&] { (void)device.GetObjectTypeSetting(ObjectType::trendLog); });
         // Looked up outside a hold, because the pointer is only the means to the refusal inside;
         // a null one skips it.
         if (BACnetStackObjectSetting* setting = device.GetObjectTypeSetting(ObjectType::analogValue)) {
           // Notification_Class is not among the properties that the setup enables for Analog
           // Values.
           Held([&] {
             (void)setting->SetPropertyByObjectTypeWritable(ObjectType::analogValue, notificationClass, true);
           });
         }
       }},
      {"addresses and masks of the wrong length, and a device or a property that is not there",
       [](FakeHost& host) {
         // Two octets fall short of the four of an IPv4 address or mask and of the six of an
         // address with its port, so one array serves every call here.
         const uint8_t tooShort[] = {10, 0};
         BACnetBVLLBDTEntry entry;
         Held([&] { (void)entry.SetHostIpAddress(tooShort); });
         Held([&] { (void)entry.SetDistributionMask(tooShort); });
         // A constructor has no answer to return, so making the value inside the hold is the whole
         // call.
         Held([&] { const BACnetBVLLBDTEntry made(tooShort, tooShort); });
         Held([&] { const BACnetBVLLFDTEntry made(tooShort, 60, 0); });
         BACnetForwardedNPDU forwarded;
         Held([&] { (void)forwarded.SetIpAddress(tooShort); });
         if (BACnetDataLinkIPv4* link =
                 host.stack.GetDataLinkLayer().GetIpv4DataLinkForNetworkPort(FakeHost::kIpPort)) {
           Held([&] { (void)link->SetLocalAddress(tooShort); });
           Held([&] { (void)link->SetLocalSubnetMask(tooShort); });
         }
         Held([&] { (void)host.stack.GetDatabase().ObjectExists(FakeHost::kDevice + 1, kValue); });
         // Here the object exists and the property is what is missing: File_Size belongs to File
         // objects.
         Held([&] { (void)DeviceOf(host).IsPropertyAnArray(kValue, PropertyId::fileSize); });
         // A device asked to delete its own Device object keeps it.
         const BACnetObjectIdentifier deviceObject{ObjectType::device, FakeHost::kDevice};
         Held([&] { DeviceOf(host).DeleteObject(deviceObject); });
         Held([&] { (void)host.stack.GetDatabase().DeleteObject(FakeHost::kDevice, deviceObject); });
       }},
      {"encodings into a buffer too small",
       [](FakeHost&) {
         // Two octets cannot hold even the four of a BVLC header: type, function and a length of
         // two octets.
         std::array<uint8_t, 2> room{};
         BACnetStackErrorContainer error;
         BACnetBVLL bvll;
         if (!bvll.SetOriginalUnicastNPDU(4)) return;
         Held([&] { (void)bvll.Encode(room, error); });
         Held([&] { (void)bvll.EncodeHeaderOfNPDU(room, 4, error); });
         const uint8_t address[] = {10, 0, 0, 9, 0xBA, 0xC0};
         const uint8_t mask[] = {255, 255, 255, 255};
         const BACnetBVLLBDTEntry peer(address, mask);
         // A distribution table entry takes ten octets, six of address and four of mask. The
         // foreign device entry below also takes ten: six of address, two of time-to-live and two
         // of time remaining.
         Held([&] { (void)peer.Encode(room, error); });
         const BACnetBVLLFDTEntry foreign(address, 60, 0);
         Held([&] { (void)foreign.Encode(room, error); });
         const BACnetIPPacket ipPacket;
         Held([&] { (void)ipPacket.Encode(room, error); });
         const BACnetIPv6Packet ipv6Packet;
         Held([&] { (void)ipv6Packet.Encode(room, error); });
         const BACnetMSTPPacket mstpPacket;
         Held([&] { (void)mstpPacket.Encode(room, error); });
       }},
      {"the business logic's refusals",
       [](FakeHost& host) {
         BACnetDBDevice& device = DeviceOf(host);
         BACnetPropertyProfile profile;
         BACnetStackErrorContainer error;
         Held([&] {
           (void)BACnetBusinessLogic::ValidateObjectAndProperty(device, {ObjectType::analogInput, 77}, presentValue,
                                                                profile, error);
         });
         Held([&] {
           (void)BACnetBusinessLogic::RefuseDeviceAddressBindingWrite(ObjectType::device, deviceAddressBinding, error);
         });
         const BACnetIPPacket packet;
         Held([&] { (void)BACnetBusinessLogic::IsPacketBroadcasted(packet, BACnetNetworkParameters()); });
       }},
  };
  Sweep([&] {
    std::vector<Operation> operations;
    for (const Refusal& refusal : refusals) {
      // A group's calls run in order within one trial, so as the failing allocation moves on, the
      // held lines take turns at being the one without memory.
      operations.push_back({refusal.name, [refusal] {
                              auto host = MakeDeviceWithSettings();
                              // No check is given, unlike in the tests above: the groups discard
                              // their answers, and the trial consists of the calls being run.
                              return Trial{[=] { refusal.refuse(*host); }};
                            }});
    }
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
