// The layers of the stack as the host and their neighbours call them directly, with each allocation failing in turn: a
// router between BACnet/IP and MS/TP hears network layer messages and routed frames from both sides, a BBMD serves its
// tables and carries broadcasts, and the host changes a device's objects, properties and ports. No exception may leave
// the stack, a router still routes afterwards, and a call that a device refuses changes nothing that it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <variant>

#include "allocator/FailingAllocator.h"
#include "stack/application/client/BACnetStackRemoteFileProcedures.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/RouterInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/services/files/FileAccessChoice.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

// Faults that these sweeps find and that are not mended yet, as OutOfMemorySweepTest.cpp keeps its own: the start of
// an operation's name and a part of what it tells.
const std::vector<std::pair<std::string_view, std::string_view>> kNotMendedYet = {};

// Fixture of every test in this file. A test lists Operations, each a name and a factory that
// builds a fresh host or router and returns a Trial. The Trial's first function is the part that
// runs under failing allocations. Its second, where there is one, looks at the result afterwards
// and answers an empty string when all is well. The factory does the setup, so a failure is aimed
// at the step under test and not at building the device.
class LayersOfAStack : public testing::Test {
 protected:
  // One Sweeper serves the whole suite, so the seed printed here holds for all the tests below,
  // and setting it in the environment variable repeats their choice of allocations together.
  static void SetUpTestSuite() {
    sweeper_ = new Sweeper;
    std::printf("Out-of-memory sweep: seed %llu (STACK_OOM_SWEEP_SEED=%llu runs the same allocations again)\n",
                static_cast<unsigned long long>(sweeper_->GetSeed()),
                static_cast<unsigned long long>(sweeper_->GetSeed()));
  }
  static void TearDownTestSuite() {
    delete sweeper_;
    sweeper_ = nullptr;
  }

  void SetUp() override {
    // A skip in SetUp keeps the test body from running at all. Without the replaced allocator no
    // allocation would fail, and each sweep would pass without having tested anything.
    if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
  }

  // Runs the operations and turns their faults into one test failure. The predicate handed to
  // SweepOperations tells whether a fault is already listed in kNotMendedYet: its text must start
  // with the row's first part and contain the second somewhere. While that table is empty, any_of
  // answers false for each fault.
  void Sweep(const std::vector<Operation>& operations) {
    const std::vector<std::string> faults = SweepOperations(*sweeper_, operations, [](const std::string& fault) {
      return std::ranges::any_of(kNotMendedYet, [&](const auto& row) {
        return fault.starts_with(row.first) && fault.find(row.second) != std::string::npos;
      });
    });
    // All faults go into one message, a line each, so that one run tells every operation that
    // failed, together with the seed that repeats them.
    std::string told;
    for (const std::string& fault : faults) told += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << "operations with faults (seed " << sweeper_->GetSeed() << "):" << told;
  }

  // A raw static pointer, set in SetUpTestSuite and deleted in TearDownTestSuite, so it is null
  // outside the life of the suite. Tests reach it through Sweep.
  static Sweeper* sweeper_;
};

Sweeper* LayersOfAStack::sweeper_ = nullptr;

// Each row is a list of steps that one router plays in order: a frame from the BACnet/IP side, a
// frame from a station of the MS/TP line, or a number of seconds that pass. Several rows need
// their order. A frame for unknown network 40 (00 28) is held, for example, and then either an
// I-Am-Router-To-Network for 40 arrives or three seconds pass without one.
TEST_F(LayersOfAStack, FramesThroughARouter) {
  // The APDU that the routed rows share: a Who-Is with limits. It starts with a space because it
  // is appended straight to the text of an NPDU header.
  const std::string apdu = " 10 08 09 01 19 01";
  const std::vector<std::pair<std::string, std::vector<Step>>> exchanges = {
      {"Who-Is-Router-To-Network of no network", {FromIp{"01 80 00", true}}},
      {"Who-Is-Router-To-Network of an unknown network", {FromIp{"01 80 00 00 28", true}}},
      {"I-Am-Router-To-Network of two networks", {FromIp{"01 80 01 00 28 00 32", true}}},
      {"Initialize-Routing-Table query", {FromIp{"01 80 06 00"}}},
      {"Initialize-Routing-Table of one entry", {FromIp{"01 80 06 01 00 28 00 00"}}},
      {"What-Is-Network-Number", {FromIp{"01 80 12", true}}},
      {"Network-Number-Is", {FromIp{"01 80 13 00 0A 01", true}}},
      {"Router-Busy and Router-Available", {FromIp{"01 80 04 00 1E"}, uint64_t{1}, FromIp{"01 80 05 00 1E"}}},
      {"Reject-Message-To-Network", {FromIp{"01 80 03 01 00 28"}}},
      {"a message type that no router knows", {FromIp{"01 80 80 01 04"}}},
      {"a frame for a station of the line", {Router::kToTheLine}},
      {"a remote broadcast on the line", {FromIp{"01 20 00 1E 00 FF" + apdu}}},
      {"a global broadcast", {FromIp{"01 20 FF FF 00 FF" + apdu, true}}},
      {"a frame for an unknown network, held until its route is found",
       {FromIp{"01 24 00 28 01 63 FF" + apdu}, FromMstp{7, "01 80 01 00 28"}}},
      {"a frame for an unknown network, held until no router claims it",
       {FromIp{"01 24 00 28 01 63 FF" + apdu}, uint64_t{3}}},
      {"a ReadProperty of the device from the line", {FromMstp{5, "01 04 00 05 01 0C 0C 02 05 EF 9E 19 4B"}}},
      {"a remote broadcast from the line", {FromMstp{5, "01 20 00 0A 00 FF" + apdu}}},
      {"Who-Is-Router-To-Network from the line", {FromMstp{5, "01 80 00"}}},
      {"I-Am-Router-To-Network from the line", {FromMstp{5, "01 80 01 00 32"}}},
      {"a ReadProperty of the device from BACnet/IP", {FromIp{"01 04 02 75 01 0C 0C 02 05 EF 9E 19 4B"}}},
      {"a ReadProperty of a station and its answer",
       {FromIp{"01 24 00 1E 01 05 FF 02 75 07 0C 0C 02 00 00 05 19 4B"},
        FromMstp{5, "01 20 00 0A 06 C0 A8 01 14 BA C0 FF 30 07 0C 0C 02 00 00 05 19 4B 3E C4 02 00 00 05 3F"}}},
      {"an I-Am of a station, then a Who-Is for it",
       {FromMstp{5, "01 00 10 00 C4 02 00 00 05 22 01 E0 91 03 21 07"}, FromIp{"01 20 00 1E 00 FF" + apdu}}},
      {"an I-Am of a station, and a minute",
       {FromMstp{5, "01 00 10 00 C4 02 00 00 05 22 01 E0 91 03 21 07"}, uint64_t{30}, uint64_t{30}}},
      {"an I-Am from BACnet/IP, and a Who-Is for it",
       {FromIp{"01 00 10 00 C4 02 00 00 09 22 01 E0 91 03 21 07", true}, FromMstp{5, "01 20 FF FF 00 FF" + apdu}}},
      {"a minute", {uint64_t{30}, uint64_t{30}}},
      {"I-Could-Be-Router-To-Network", {FromIp{"01 80 02 00 28 32"}}},
      {"Initialize-Routing-Table-Ack", {FromIp{"01 80 07 01 00 28 00 00"}}},
      {"Establish-Connection-To-Network and Disconnect-Connection-To-Network",
       {FromIp{"01 80 08 00 28 00"}, FromIp{"01 80 09 00 28"}}},
      {"a network layer message of a reserved type", {FromIp{"01 80 14 01 02"}}},
      {"a Who-Is-Router-To-Network for the line's network, routed", {FromIp{"01 A0 00 1E 01 05 FF 00 00 1E"}}},
      {"a Who-Is from a network behind another router, and an answer to it",
       {FromIp{"01 08 00 28 01 63 10 08", true}, FromMstp{5, "01 20 00 28 01 63 FF" + apdu}}},
  };
  std::vector<Operation> operations;
  // Every exchange is swept twice, once with a plain router and once with one that acts as a
  // proxy. The prefix in the name keeps the two apart in a fault's message and in the table of
  // known faults.
  for (const bool isProxying : {false, true}) {
    for (const auto& [name, steps] : exchanges) {
      operations.push_back({(isProxying ? "through a proxy, " : "") + name, [steps, isProxying] {
                              // Both functions of the Trial hold the same router through the
                              // shared pointer, so the check asks the very router that went
                              // through the failed allocation whether it still routes. The steps
                              // are captured by value because the factory may be called long after
                              // the loop variable has gone.
                              auto router = std::make_shared<Router>(isProxying);
                              return Trial{[router, steps] {
                                             for (const Step& step : steps) router->Play(step);
                                           },
                                           [router] { return router->CheckStillRoutes(); }};
                            }});
    }
  }
  Sweep(operations);
}

// A BBMD with two peers and a foreign device registered.
std::shared_ptr<FakeHost> MakeBbmd() {
  // The order of the setup matters: the device comes first because its port is switched to BBMD
  // mode, and the table is filled before the host's own entry is named by its index.
  auto host = std::make_shared<FakeHost>();
  host->AddIpDevice();
  BACnetBBMD& bbmd = host->stack.GetDataLinkLayer().GetIpv4DataLink(0)->GetBBMD();
  bbmd.SetEnabled(true);
  EnableNetworkPortBbmdMode(host->Device(), FakeHost::kIpPort);
  const auto address = [](std::string_view text) {
    return MakeBIpAddress(HostOf(BACnetBVLLBDTEntry::ParseIpv4Address(text).value()), 47808);
  };
  // A mask of all ones means that a broadcast goes to the peer itself, which then broadcasts it on
  // its own subnet, rather than as a directed broadcast.
  constexpr Ipv4Address kTwoHop{255, 255, 255, 255};
  for (const BACnetBVLLBDTEntry& entry :
       {BACnetBVLLBDTEntry(address("10.0.1.5"), kTwoHop), BACnetBVLLBDTEntry(address("192.168.1.10"), kTwoHop),
        BACnetBVLLBDTEntry(address("10.0.2.5"), kTwoHop)}) {
    bbmd.AddBroadcastDistributionTableEntry(entry);
  }
  bbmd.SetHostBDTEntryIndex(1);
  host->ReceiveIp("81 05 00 06 00 3C", "0A 00 03 07 BA C0");
  host->Run();
  // Takes away what the setup sent, so that the trial starts with no frames of its own making
  // behind it.
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

TEST_F(LayersOfAStack, FramesThroughABbmd) {
  // Eight octets, counted in the length field of each frame that carries them: 4 of BVLC header +
  // 8 = 12, hence 00 0C, and with the six octets of an original sender 18, hence 00 12. A longer
  // NPDU here needs both lengths changed, or the BBMD would see malformed frames instead of the
  // services meant.
  const std::string npdu = " 01 00 10 08 09 01 19 01";
  constexpr std::string_view kForeign = "0A 00 03 07 BA C0";
  constexpr std::string_view kPeer = "0A 00 01 05 BA C0";
  constexpr std::string_view kOther = "0A 00 03 08 BA C0";
  // Each is the BVLC frame, who sends it, and whether to the local broadcast address.
  const std::vector<std::tuple<std::string, std::string_view, bool>> frames = {
      {"81 05 00 06 01 2C", kOther, false},
      {"81 02 00 04", kForeign, false},
      {"81 01 00 0E C0 A8 01 0A BA C0 FF FF FF FF", kPeer, false},
      {"81 06 00 04", kForeign, false},
      {"81 08 00 0A 0A 00 03 07 BA C0", kForeign, false},
      {"81 09 00 0C" + npdu, kForeign, false},
      {"81 04 00 12 0A 00 01 05 BA C0" + npdu, kPeer, false},
      {"81 0B 00 0C" + npdu, FakeHost::kPeerIpAddress, true},
      {"81 0A 00 0C" + npdu, FakeHost::kPeerIpAddress, false},
  };
  std::vector<Operation> operations;
  for (const auto& [hex, sender, broadcast] : frames) {
    operations.push_back(
        {"to a BBMD, " + hex, [hex, sender, broadcast] {
           auto host = MakeBbmd();
           // The frame is built by the factory, before any allocation is made to fail, and shared
           // with the Trial. A broadcast is told apart only by its local endpoint, the address it
           // was received on, since the octets of the frame look the same either way.
           auto frame = std::make_shared<FakeHost::Frame>(FakeHost::Frame{
               .octets = Hex(hex),
               .peer = Hex(sender),
               .localEndpoint = Hex(broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress)});
           return Trial{[host, frame] {
             {
               // Queueing copies the frame into the fake host, which is the test's own work. The
               // pause keeps that allocation from failing and ends with the inner block, so the
               // failures hit the stack again when Run lets it process the frame.
               const FailingAllocator::Pause pause;
               host->Queue(*frame);
             }
             host->Run();
           }};
         }});
  }
  // The device's own broadcast goes to the peers and the foreign device, and the registration expires.
  operations.push_back({"a BBMD's own Who-Is", [] {
                          auto host = MakeBbmd();
                          return Trial{[host] {
                            host->stack.SendWhoIsWithLimits(1, 100, PeerFields{}, true);
                            host->Run();
                          }};
                        }});
  // The registration made in MakeBbmd lasts 60 seconds. Advancing 120 carries the clock well past
  // it, so the removal of the entry happens under failing allocations.
  operations.push_back({"a BBMD whose foreign device's registration expires", [] {
                          auto host = MakeBbmd();
                          return Trial{[host] { host->Advance(120); }};
                        }});
  Sweep(operations);
}

// The device, a value and the ports, as a ReadPropertyMultiple of every property answers them; without the device's
// Database_Revision, where a refused call may count an object that it added and took back.
std::string ShownState(FakeHost& host, bool isRevisionShown = true) {
  // One request asks for every property of five objects. Among them are Analog Value 2 and Network
  // Port 7, which the calls below may create: an object identifier is the type shifted by 22 bits
  // plus the instance, so Analog Value 2 is (2 << 22) + 2 = 00 80 00 02. While such an object is
  // absent its place holds an error, so one left behind by a refused call changes the text.
  const std::string all = host.Request(ConfirmedService::readPropertyMultiple,
                                       "0C 02 05 EF 9E 1E 09 08 1F 0C 00 80 00 01 1E 09 08 1F 0C 00 80 00 02 1E 09 08 "
                                       "1F 0C 0E 00 00 01 1E 09 08 1F 0C 0E 00 00 07 1E 09 08 1F");
  host.TakeSent();
  // Matches the whole Database_Revision: property 155 (9B), then an unsigned value of one to four
  // octets, up to its closing tag 4F. The lazy +? matters, since a greedy match would run on to
  // the last 4F of the answer and swallow the other properties, hiding the very changes that the
  // check looks for.
  static const std::regex kRevision("29 9B 4E 2[1-4]( [0-9A-F]{2})+? 4F");
  return isRevisionShown ? all : std::regex_replace(all, kRevision, "29 9B 4E (revision) 4F");
}

// One call of the host on a device with an Analog Value 1 and a File 3: refused, it changes nothing that the device
// shows; done, it shows what it does with every allocation succeeding. A call that answers nothing is either.
struct DeviceCall {
  std::string name;
  // Answers true when the call was done, false when it was refused, and nothing when the call has
  // no result to tell. The three cases are judged differently in Calling.
  std::function<std::optional<bool>(FakeHost&, BACnetDBDevice&)> call;
  // False masks the Database_Revision in both the state before and the state after, for calls that
  // may raise it even when they are refused.
  bool isRevisionShown = true;
};

Operation Calling(const DeviceCall& row) {
  // Lives outside the factory, so all trials of this operation share it. The first check fills it
  // with the complete state, and later ones compare with it. That relies on the first trial having
  // every allocation succeed.
  const auto whole = std::make_shared<std::optional<std::string>>();
  return {row.name, [row, whole] {
            auto host = std::make_shared<FakeHost>();
            host->AddIpDevice();
            host->stack.AddObject(FakeHost::kDevice, {ObjectType::analogValue, 1});
            host->stack.AddFileObject(FakeHost::kDevice, 3, true, false, 1);
            host->Run();
            host->TakeSent();
            RunInHost(host->callbacks);
            // Taken before the call and after the setup has settled. This is what a refused call
            // must leave in place.
            auto shown = std::make_shared<std::string>(ShownState(*host, row.isRevisionShown));
            // Made anew for each trial and shared by its two functions: the run writes the answer
            // and the check reads it.
            auto answer = std::make_shared<std::optional<bool>>();
            return Trial{[host, row, answer] {
                           *answer = row.call(*host, host->Device());
                           host->Run();
                         },
                         [host, row, shown, answer, whole]() -> std::string {
                           host->TakeSent();
                           const std::string now = ShownState(*host, row.isRevisionShown);
                           // The first check sets the standard. A call that was done, or that
                           // answers nothing, gives the state it now shows. One that is refused
                           // even with all its memory gives the state from before, as it should
                           // have had no effect.
                           if (!whole->has_value()) *whole = answer->value_or(true) ? now : *shown;
                           // Without an answer the check cannot know whether the call went
                           // through, so either end is right: the old state or the complete one. A
                           // mixture of both, such as an object half removed, is reported.
                           if (!answer->has_value()) {
                             return now == *shown || now == **whole ? "" : "the call left the device showing " + now;
                           }
                           // From here on the answer is known, and each value allows only one
                           // state. False demands the state from before, and true the complete
                           // one. A true after a lost allocation, with part of the work missing,
                           // is thus a fault even though nothing was thrown.
                           if (!**answer && now != *shown)
                             return "a refused call changed what the device shows: " + now;
                           if (**answer && now != **whole) return "a call that succeeded shows " + now;
                           return {};
                         }};
          }};
}

// Network Port 7 of that type, whose properties its type enables; refused, it leaves no port behind, and the
// Database_Revision counts the port added and deleted again.
std::function<std::optional<bool>(FakeHost&, BACnetDBDevice&)> AddingPort(NetworkType type) {
  // The type is captured by value because the returned function outlives this call. The device
  // parameter stays unused, since the port is added through the database by the device's instance.
  return [type](FakeHost& host, BACnetDBDevice&) {
    return host.stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, 7, type, {});
  };
}

TEST_F(LayersOfAStack, CallsOfADevice) {
  using enum PropertyId;
  using Answer = std::optional<bool>;
  constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};
  // A row that returns the stack's own result is held to it. A row that returns Answer() drops or
  // lacks a result, and Calling then accepts the old state as well as the complete one.
  const std::vector<DeviceCall> calls = {
      {"DeleteObject",
       [=](FakeHost&, BACnetDBDevice& device) {
         device.DeleteObject(kValue);
         return Answer();
       }},
      {"UpdateObjectIdentifier",
       [=](FakeHost&, BACnetDBDevice& device) {
         return device.UpdateObjectIdentifier(kValue, {ObjectType::analogValue, 2});
       }},
      {"AddConfigurationFile", [](FakeHost&, BACnetDBDevice& device) { return device.AddConfigurationFile(3); }},
      {"SetPropertySubscribable",
       [=](FakeHost&, BACnetDBDevice& device) { return device.SetPropertySubscribable(kValue, presentValue, true); }},
      {"SetPropertyWritable",
       [=](FakeHost&, BACnetDBDevice& device) { return device.SetPropertyWritable(kValue, description, true); }},
      {"SetPropertyByObjectTypeEnabled",
       [](FakeHost&, BACnetDBDevice& device) {
         return device.SetPropertyByObjectTypeEnabled(ObjectType::analogValue, description, true);
       }},
      {"SetPropertyByObjectTypeWritable",
       [](FakeHost&, BACnetDBDevice& device) {
         return device.SetPropertyByObjectTypeWritable(ObjectType::analogValue, presentValue, true);
       }},
      {"SetDeviceCommunicationControl",
       [](FakeHost& host, BACnetDBDevice& device) {
         // Ten minutes from the fake host's clock. With initiation alone disabled, a device goes
         // on answering requests, and ShownState needs that, because it reads the device over the
         // network after the call.
         return device.SetDeviceCommunicationControl(EnableDisable::disableInitiation,
                                                     static_cast<int64_t>(host.now) + 600);
       }},
      {"SetSystemStatus",
       [](FakeHost&, BACnetDBDevice& device) { return device.SetSystemStatus(DeviceStatus::nonOperational); }},
      {"SetDeviceAddressProxyEnabled",
       [](FakeHost&, BACnetDBDevice& device) {
         device.SetDeviceAddressProxyEnabled(true);
         return Answer();
       }},
      {"AddAlarmAndEventToPendingQueue",
       [=](FakeHost&, BACnetDBDevice& device) { return device.AddAlarmAndEventToPendingQueue(kValue); }},
      {"AddPendingReliabilityEvaluation and QueueEventReevaluation",
       [=](FakeHost&, BACnetDBDevice& device) {
         // Two calls in one row, either of which may meet the failing allocation while the other
         // succeeds, so there is no single answer to give.
         device.AddPendingReliabilityEvaluation(kValue);
         device.QueueEventReevaluation(kValue);
         return Answer();
       }},
      {"MakeNetworkNumbersWritable",
       [](FakeHost&, BACnetDBDevice& device) { return device.MakeNetworkNumbersWritable(); }},
      {"EnableNetworkPortIPv6Properties",
       [](FakeHost&, BACnetDBDevice& device) { return device.EnableNetworkPortIPv6Properties(7, {}); }},
      {"EnableNetworkPortMSTPProperties",
       [](FakeHost&, BACnetDBDevice& device) { return device.EnableNetworkPortMSTPProperties(7, {}); }},
      {"EnableNetworkPortSecureConnectProperties",
       [](FakeHost&, BACnetDBDevice& device) { return device.EnableNetworkPortSecureConnectProperties(7, {}); }},
      {"EnableNetworkPortEthernetProperties",
       [](FakeHost&, BACnetDBDevice& device) { return device.EnableNetworkPortEthernetProperties(7, {}); }},
      {"EnableNetworkPortVirtualProperties",
       [](FakeHost&, BACnetDBDevice& device) { return device.EnableNetworkPortVirtualProperties(7, {}); }},
      {"AddNetworkPortObject of BACnet/IPv6", AddingPort(NetworkType::ipv6), false},
      {"AddNetworkPortObject of MS/TP", AddingPort(NetworkType::mstp), false},
      {"AddNetworkPortObject of BACnet/SC", AddingPort(NetworkType::secureConnect), false},
      {"AddNetworkPortObject of Ethernet", AddingPort(NetworkType::ethernet), false},
      {"AddNetworkPortObject of a virtual network", AddingPort(NetworkType::virtual_), false},
      {"SetServiceEnabled",
       [](FakeHost& host, BACnetDBDevice&) {
         return host.stack.SetServiceEnabled(FakeHost::kDevice, ServicesSupported::readRange, false);
       }},
      {"AddDevice of a second device", [](FakeHost& host, BACnetDBDevice&) { return host.stack.AddDevice(7); }},
      {"SetBACnetSCUuid",
       [](FakeHost& host, BACnetDBDevice&) {
         // The sixteen octets of a UUID, parsed on the first call only. Being static, they cost
         // the later trials no allocation of the test's own that could fail in place of one in the
         // stack.
         static const Octets8 kUuid = Hex("53 43 48 55 42 2D 44 45 4D 4F 2D 33 38 39 30 32");
         return host.stack.SetBACnetSCUuid(kUuid);
       }},
      {"UpdateDataLinkDeviceInstance",
       [](FakeHost& host, BACnetDBDevice&) {
         host.stack.UpdateDataLinkDeviceInstance(FakeHost::kDevice, 7);
         return Answer();
       }},
      {"RenumberVirtualNetworkPorts",
       [](FakeHost& host, BACnetDBDevice&) {
         host.stack.RenumberVirtualNetworkPorts(0, 9);
         return Answer();
       }},
  };
  std::vector<Operation> operations;
  for (const DeviceCall& call : calls) operations.push_back(Calling(call));
  Sweep(operations);
}

// A device with one object of each type that the services below name, an Analog Value 1 whose value the host serves,
// a File 3, and logs that record a change of the clock.
std::shared_ptr<FakeHost> MakeServingDevice() {
  auto host = std::make_shared<FakeHost>();
  host->AddIpDevice();
  host->AcceptWrites();
  for (const ObjectType type : {ObjectType::analogInput, ObjectType::analogValue, ObjectType::calendar,
                                ObjectType::notificationClass, ObjectType::lifeSafetyPoint, ObjectType::channel,
                                ObjectType::trendLog, ObjectType::eventLog, ObjectType::trendLogMultiple}) {
    host->stack.AddObject(FakeHost::kDevice, {type, 1});
  }
  host->stack.AddFileObject(FakeHost::kDevice, 3, true, false, 1);
  host->Serve({ObjectType::analogValue, 1}, PropertyId::presentValue, 20.0f);
  // The request that adds to and removes from a date list needs this property to be writable, or
  // both services would end in an error before they change the list.
  host->Device().SetPropertyWritable({ObjectType::calendar, 1}, PropertyId::dateList, true);
  // CreateObject below names only the type Analog Value, and the DeleteObject after it names
  // Analog Value 2, the instance after the one added here. Unless the type is creatable, the first
  // is refused and the second finds nothing to delete.
  host->Device().GetObjectTypeSetting(ObjectType::analogValue)->SetCreatable(true);
  // The host takes every object, reinitialization, communication control and text message.
  host->callbacks.CallbackCreateObject = [](auto&&...) { return true; };
  host->callbacks.CallbackDeleteObject = [](auto&&...) { return true; };
  host->callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
  host->callbacks.CallbackDeviceCommunicationControl = [](auto&&...) { return true; };
  host->callbacks.HookTextMessage = [](auto&&...) { return true; };
  // The time synchronizations below set the clock a day on.
  host->callbacks.CallbackSetSystemTime = [clock = &host->now](uint32_t, HostDate, HostTime) {
    *clock += 24 * 3600;
    return true;
  };
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// Each request of a peer reaches its service's processor; afterwards the device still answers a ReadProperty as it
// answered it after the request with every allocation succeeding.
TEST_F(LayersOfAStack, RequestsToADevice) {
  // Initiated by device 9: the Analog Input 1 that it reports on, and what it tells.
  const std::string covValues =
      " 09 01 1C 02 00 00 09 2C 00 00 00 01 39 00 4E 09 55 2E 44 41 20 00 00 2F 09 6F 2E 82 "
      "04 00 2F 4F";
  // The confirmed and unconfirmed forms of a notification carry the same parameters behind
  // different headers, so the texts up here are each appended to both. They begin with a space to
  // join the header's last octet.
  const std::string eventValues =
      " 09 01 1C 02 00 00 09 2C 00 00 00 01 3E 19 05 3F 49 01 59 64 69 01 89 01 99 00 A9 "
      "02 B9 00 CE 1E 0E 29 01 0F 1A 04 00 1F CF";
  const std::string text = " 0C 02 00 00 09 29 00 3C 00 68 69 21";
  const std::string transfer = " 09 07 19 01 2E 21 05 2F";
  // Most rows hold one request, but some hold two that depend on each other, such as creating an
  // object and deleting it. In a confirmed request the third octet is the invoke ID, and each one
  // in this table is different, so the second request of a row is not mistaken for a repeat of the
  // first.
  const std::vector<std::pair<std::string, std::vector<std::string>>> requests = {
      {"I-Am", {"10 00 C4 02 00 00 09 22 01 E0 91 03 21 07"}},
      {"I-Have", {"10 01 C4 02 00 00 09 C4 00 80 00 05 75 04 00 41 56 35"}},
      {"UnconfirmedCOVNotification", {"10 02" + covValues}},
      {"ConfirmedCOVNotification", {"00 05 01 01" + covValues}},
      {"UnconfirmedCOVNotificationMultiple",
       {"10 0B 09 01 1C 02 00 00 09 29 00 4E 0C 00 00 00 01 1E 09 55 2E 44 41 20 00 00 2F 1F 4F"}},
      {"UnconfirmedEventNotification", {"10 03" + eventValues}},
      {"ConfirmedEventNotification", {"00 05 02 02" + eventValues}},
      {"UnconfirmedPrivateTransfer", {"10 04" + transfer}},
      {"ConfirmedPrivateTransfer", {"00 05 03 12" + transfer}},
      {"UnconfirmedTextMessage", {"10 05" + text}},
      {"ConfirmedTextMessage", {"00 05 04 13" + text}},
      {"TimeSynchronization", {"10 06 A4 7C 05 02 04 B4 0C 00 00 00"}},
      {"UTCTimeSynchronization", {"10 09 A4 7C 05 02 04 B4 0C 00 00 00"}},
      {"Who-Has by name and by identifier", {"10 07 3C 00 41 56 31", "10 07 2C 00 80 00 01"}},
      {"WriteGroup", {"10 0A 09 01 19 08 2E 09 01 44 41 20 00 00 2F"}},
      {"You-Are", {"10 0E 21 07 75 04 00 4D 4F 44 75 04 00 53 4E 31 C4 02 00 00 0B"}},
      {"AcknowledgeAlarm", {"00 05 05 00 09 01 1C 00 00 00 01 29 02 3E 19 05 3F 4C 00 61 62 63 5E 19 06 5F"}},
      {"AtomicReadFile and AtomicWriteFile",
       {"00 05 06 07 C4 02 80 00 03 0E 31 00 63 41 42 43 0F", "00 05 07 06 C4 02 80 00 03 0E 31 00 21 10 0F"}},
      {"AddListElement and RemoveListElement of a date list",
       {"00 05 08 08 0C 01 80 00 01 19 17 3E 0C 7C 05 01 03 3F",
        "00 05 09 09 0C 01 80 00 01 19 17 3E 0C 7C 05 01 03 3F"}},
      {"CreateObject and DeleteObject", {"00 05 0A 0A 0E 09 02 0F", "00 05 0B 0B C4 00 80 00 02"}},
      {"DeviceCommunicationControl", {"00 05 0C 11 09 05 19 02"}},
      {"ReinitializeDevice", {"00 05 0D 14 09 00"}},
      {"LifeSafetyOperation", {"00 05 0E 1B 09 01 1C 00 61 62 63 29 01 3C 05 40 00 01"}},
      {"ConfirmedCOVNotificationMultiple",
       {"00 05 0F 1F 09 01 1C 02 00 00 09 29 00 4E 0C 00 00 00 01 1E 09 55 2E 44 41 20 00 00 2F 1F 4F"}},
      {"GetAlarmSummary and GetEnrollmentSummary", {"00 05 10 03", "00 05 11 04 09 00"}},
      {"Who-Is with limits", {"10 08 09 00 1B 3F FF FF"}},
      {"ReinitializeDevice to start and end a backup", {"00 05 12 14 09 03", "00 05 13 14 09 04"}},
      {"DeviceCommunicationControl for a minute", {"00 05 14 11 09 01 19 01"}},
  };
  std::vector<Operation> operations;
  for (const auto& [name, apdus] : requests) {
    std::vector<std::string> npdus;
    // Puts the NPDU header before each APDU. One that starts with 00 is a confirmed request and
    // gets control octet 04, which says that a reply is expected, and an unconfirmed one gets 00.
    // So "10 08 ..." becomes "01 00 10 08 ...".
    for (const std::string& apdu : apdus) npdus.push_back((apdu.starts_with("00") ? "01 04 " : "01 00 ") + apdu);
    // Shared by the trials of one request, as in Calling: the first check stores what the device
    // answers, and the later ones must read the same.
    const auto whole = std::make_shared<std::optional<std::string>>();
    operations.push_back(
        {name, [npdus, whole] {
           auto host = MakeServingDevice();
           return Trial{[host, npdus] {
                          // Each request is processed to its end before the next is queued, so the
                          // second one of a row meets the state that the first left behind.
                          for (const std::string& npdu : npdus) {
                            QueueIp(*host, npdu);
                            host->Run();
                          }
                        },
                        [host, whole]() -> std::string {
                          host->TakeSent();
                          // Reads over the network after the failed allocation, which shows that
                          // the device is still able to take a request and answer it. The expected
                          // text is not written down here, because it is whatever the device
                          // answered in the first trial after the same request.
                          const std::string value = host->Read({ObjectType::analogValue, 1}, PropertyId::presentValue);
                          if (!whole->has_value()) *whole = value;
                          if (value == **whole) return {};
                          return "the device answers a ReadProperty with " + value;
                        }};
         }});
  }
  Sweep(operations);
}

// A request of the host to the peer, and what the peer answers it with: each answer an APDU whose "ID" is the invoke ID
// of the request, or "+N", N seconds that pass.
struct Exchange {
  std::string name;
  // Sends the request and answers with what was sent. The invoke ID in it is what the peer's
  // answers have to carry, or the stack could not match them to this request.
  std::function<SentRequest(BACnetInterface&)> send;
  std::vector<std::string> answers;
};

TEST_F(LayersOfAStack, AnswersToTheHost) {
  using enum ConfirmedService;
  // Static storage lets the lambdas below that capture nothing use these three. The address has to
  // stand before kPeer, which is built from it.
  static const Octets8 kPeerAddress = Hex(FakeHost::kPeerIpAddress);
  static const PeerFields kPeer{kPeerAddress, FakeHost::kIpPort, 0, {}};
  static const Octets8 kRecords = Hex("00 02 AA BB 00 00");
  constexpr ReadPropertyElement kValue{ObjectType::analogValue, 2, PropertyId::presentValue};
  constexpr ReadPropertyElement kSlot{ObjectType::analogValue, 2, PropertyId::priorityArray, 8};
  const auto read = [=](BACnetInterface& stack) {
    return stack.SendReadProperty(readProperty, kPeer, PropertyArrays(kValue));
  };
  // The answer to kValue: 41 AC 00 00 is the real 21.5, as (1 + 0.34375) x 16. The two-segment row
  // below cuts the same value right after 44, the tag that announces four octets, so the stack
  // must join the segments before it can decode the value.
  const std::string value = " 0C 0C 00 80 00 02 19 55 3E 44 41 AC 00 00 3F";
  const std::vector<Exchange> exchanges = {
      {"a ReadProperty and its value", read, {"30 ID" + value}},
      {"a ReadProperty and its value in two segments",
       read,
       {"3C ID 00 04 0C 0C 00 80 00 02 19 55 3E 44", "38 ID 01 04 0C 41 AC 00 00 3F"}},
      {"a ReadProperty and its error", read, {"50 ID 0C 91 02 91 20"}},
      {"a ReadProperty and its reject", read, {"60 ID 04"}},
      {"a ReadProperty and its abort", read, {"71 ID 04"}},
      {"a ReadProperty that no answer reaches", read, {"+10", "+10", "+10"}},
      {"a ReadPropertyMultiple and its results",
       [=](BACnetInterface& stack) {
         PropertyArrays reads(kValue);
         // From here to the return, neither the second element nor the send meets a failing
         // allocation, so this request always asks for both properties that the peer's answer
         // tells of.
         const FailingAllocator::Pause pause;
         reads.Append(kSlot);
         return stack.SendReadProperty(readPropertyMultiple, kPeer, reads);
       },
       {"30 ID 0E 0C 00 80 00 02 1E 29 55 4E 44 41 AC 00 00 4F 29 57 39 08 5E 91 02 91 20 5F 1F"}},
      {"a WriteProperty and its acknowledgement",
       [=](BACnetInterface& stack) {
         return stack.SendWriteProperty(writeProperty, kPeer,
                                        PropertyArrays(WritePropertyElement{kValue, Datatype::real, "21.5", 8}));
       },
       {"20 ID 0F"}},
      {"an AtomicReadFile and its records",
       [](BACnetInterface& stack) { return stack.SendAtomicReadFile(kPeer, 1, FileAccess::record, 2, 3); },
       {"30 ID 06 10 1E 31 02 21 01 63 41 42 43 1F"}},
      {"an AtomicWriteFile and its acknowledgement",
       [](BACnetInterface& stack) { return stack.SendAtomicWriteFile(kPeer, 1, FileAccess::record, -1, kRecords); },
       {"30 ID 07 19 02"}},
      {"an AtomicWriteFile of a stream in three segments, their Segment-ACKs and its acknowledgement",
       [](BACnetInterface& stack) {
         // Two APDUs of BACnet/IP hold at most 2 x 1476 = 2952 octets and three hold 4428, so 4000
         // octets need three segments. The peer acknowledges them one by one, with sequence
         // numbers 00, 01 and 02 and a window of 01. Static, the stream outlives this lambda,
         // whether or not the stack copies it for the later segments.
         static const Octets8 kStream(4000, 0x5A);
         return stack.SendAtomicWriteFile(kPeer, 1, FileAccess::stream, 0, kStream);
       },
       {"41 ID 00 01", "41 ID 01 01", "41 ID 02 01", "30 ID 07 09 00"}},
      {"an AtomicWriteFile of a stream in three segments, whose peer asks for a segment again",
       [](BACnetInterface& stack) {
         // The same stream, but the Segment-ACK starts with 43 instead of 41: the added bit makes
         // it negative, so the stack has to send again from the segment after the one named. The
         // peer then stays silent for ten seconds, which brings the stack's timeouts into the
         // sweep.
         static const Octets8 kStream(4000, 0x5A);
         return stack.SendAtomicWriteFile(kPeer, 1, FileAccess::stream, 0, kStream);
       },
       {"43 ID 00 01", "+5", "+5"}},
      {"a ReinitializeDevice and its acknowledgement",
       [](BACnetInterface& stack) {
         return stack.SendReinitializeDevice(kPeer, ReinitializedStateOfDevice::warmstart, {"ab"});
       },
       {"20 ID 14"}},
  };
  std::vector<Operation> operations;
  for (const Exchange& exchange : exchanges) {
    operations.push_back({exchange.name, [exchange] {
                            auto host = std::make_shared<FakeHost>();
                            host->AddIpDevice();
                            // The request leaves during the setup, with no allocation made to fail
                            // on purpose. This test sweeps only how the stack takes the answers
                            // and the passing of time.
                            const SentRequest sent = exchange.send(host->stack);
                            host->Run();
                            host->TakeSent();
                            RunInHost(host->callbacks);
                            EXPECT_TRUE(sent.has_value());
                            char id[3];
                            // Two hexadecimal digits and the terminating zero fit the three
                            // characters, as an invoke ID is at most FF. If nothing was sent, the
                            // expectation above has already failed, and 0 avoids reading an empty
                            // optional.
                            std::snprintf(id, sizeof id, "%02X", sent ? sent->invokeId : 0);
                            auto steps = std::make_shared<std::vector<Step>>();
                            // Turns the row's texts into steps before the trial begins, so that
                            // parsing them costs no allocation while failures are on. The loop
                            // copies each answer because the placeholder is replaced in place.
                            for (std::string answer : exchange.answers) {
                              if (answer.starts_with('+')) {
                                steps->emplace_back(uint64_t{std::stoull(answer.substr(1))});
                                continue;
                              }
                              // No octet contains an I, so the first "ID" found is the
                              // placeholder. With invoke ID 1, "20 ID 0F" becomes "20 01 0F". An
                              // answer written without it would make replace throw.
                              answer.replace(answer.find("ID"), 2, id);
                              steps->emplace_back(FromIp{"01 00 " + answer});
                            }
                            return Trial{[host, steps] {
                              for (const Step& step : *steps) {
                                // The loop above makes only two kinds of step, a frame from the
                                // peer or seconds, so whatever is not a frame can be read as a
                                // number. A step from the MS/TP line would make std::get throw.
                                if (const auto* frame = std::get_if<FromIp>(&step)) {
                                  QueueIp(*host, frame->npdu);
                                  host->Run();
                                } else {
                                  host->Advance(std::get<uint64_t>(step));
                                }
                              }
                            }};
                          }});
  }
  Sweep(operations);
}

// A BACnet/IPv6 frame from node `from` to node `to` (0 for the group), its function and the fields after its length;
// node n lives at [2001::n]:47808 with VMAC 00 00 n, and the device is node 1, with VMAC 05 EF 9E.
struct Ipv6Frame {
  uint8_t from;
  uint8_t function;
  std::string fields;
  uint8_t to = 1;
};
// The device sends an NPDU to VMAC 00 00 7, whose address it may not know yet.
struct ToVmac7 {};
using Ipv6Step = std::variant<Ipv6Frame, ToVmac7, uint64_t>;

// Sixteen octets of address followed by the port BA C0, eighteen in all. Node 7 is
// [2001::7]:47808, and 0 gives the multicast group [FF02::BAC0]:47808 that broadcasts go to.
BIpv6Address Ipv6NodeAt(uint8_t node) {
  if (node == 0) return {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0xC0, 0xBA, 0xC0};
  return {0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, node, 0xBA, 0xC0};
}

// A device on BACnet/IPv6 port 6; a BBMD, with node 2 its peer and node 8 a foreign device.
class Ipv6Device {
 public:
  static constexpr uint32_t kPort = 6;

  // Adds the IPv6 port beside the device's IPv4 one and gives it the address of node 1 before any
  // frame arrives. All this belongs to the setup of a trial, so the frames it causes are taken
  // away at the end.
  explicit Ipv6Device(bool isBbmd) {
    host.AddIpDevice();
    EXPECT_TRUE(host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kPort, NetworkType::ipv6,
                                                                 ProtocolLevel::bacnetApplication, 0,
                                                                 NetworkNumberQuality::unknown));
    link.SetLocalAddress(Ipv6NodeAt(1));
    if (isBbmd) {
      // The table entry is added only if the mode was accepted, since && stops at the first false,
      // and one expectation covers both.
      EXPECT_TRUE(link.SetMode(IPMode::bbmd) && link.AddBroadcastDistributionTableEntry(Ipv6NodeAt(2)));
      // Node 8 registers itself by a frame for 60 seconds (00 3C). Play can be used inside the
      // constructor because both members are complete by then. In the row that lets an hour pass,
      // this registration runs out as well.
      Play(Ipv6Frame{8, 0x09, "00 00 08 00 3C"});
    }
    host.Run();
    host.TakeSent();
    RunInHost(host.callbacks);
  }

  // Plays one step and lets the stack work it off. A frame is built and queued in a pause and
  // processed outside it, whereas the send to node 7 calls into the link directly, so its first
  // allocation may already fail.
  void Play(const Ipv6Step& step) {
    if (const auto* frame = std::get_if<Ipv6Frame>(&step)) {
      {
        const FailingAllocator::Pause pause;
        // The function and length are filled in once the fields are parsed, which spares the rows
        // from counting. The length covers the whole frame: fields of three octets such as "00 00
        // 07" make 4 + 3 = 7, written as 00 07 with the high octet first.
        Octets8 octets = Hex("82 00 00 00 " + frame->fields);
        octets[1] = frame->function;
        octets[2] = static_cast<uint8_t>(octets.size() >> 8);
        octets[3] = static_cast<uint8_t>(octets.size());
        const BIpv6Address from = Ipv6NodeAt(frame->from);
        const BIpv6Address to = Ipv6NodeAt(frame->to);
        host.Queue({.octets = octets,
                    .peer = {from.begin(), from.end()},
                    .port = kPort,
                    .broadcast = frame->to == 0,
                    .localEndpoint = {to.begin(), to.end()}});
      }
      host.Run();
    } else if (std::holds_alternative<ToVmac7>(step)) {
      // A complete frame of 13 octets, hence 00 0D, from the device's VMAC to 00 00 07. Static,
      // both vectors are parsed on first use only, so a later play allocates nothing for them
      // outside the stack.
      static const Octets8 kFrame = Hex("82 01 00 0D 05 EF 9E 00 00 07 01 00 04");
      static const Octets8 kVmac = Hex("00 00 07");
      link.SendEncodedPacket(kFrame, kVmac, false);
      host.Run();
    } else {
      host.Advance(std::get<uint64_t>(step));
    }
  }

  FakeHost host;
  // Refers into the host above it and must stay declared after it, because members are initialized
  // in the order of their declaration.
  BACnetDataLinkIPv6& link = host.stack.GetDataLinkLayer().GetIpv6DataLink();
};

TEST_F(LayersOfAStack, FramesThroughAnIpv6Link) {
  // The eighteen octets of a node's address as text, for the messages that carry an address in
  // their fields besides the one they come from.
  const std::string node7 = " " + ToHex(Ipv6NodeAt(7));
  const std::string node8 = " " + ToHex(Ipv6NodeAt(8));
  const std::string whoIs = " 01 00 10 08";
  const std::vector<std::pair<std::string, std::vector<Ipv6Step>>> exchanges = {
      {"a ReadProperty", {Ipv6Frame{7, 0x01, "00 00 07 05 EF 9E 01 04 00 05 01 0C 0C 02 05 EF 9E 19 4F"}}},
      {"a broadcast Who-Is", {Ipv6Frame{7, 0x02, "00 00 07" + whoIs, 0}}},
      {"an Address-Resolution of the device", {Ipv6Frame{7, 0x03, "00 00 07 05 EF 9E", 0}}},
      {"a Forwarded-Address-Resolution", {Ipv6Frame{2, 0x04, "00 00 08 05 EF 9E" + node8}}},
      {"a Virtual-Address-Resolution", {Ipv6Frame{7, 0x06, "00 00 07"}}},
      {"a Forwarded-NPDU", {Ipv6Frame{2, 0x08, "00 00 07" + node7 + whoIs}}},
      {"a Register-Foreign-Device", {Ipv6Frame{7, 0x09, "00 00 07 00 3C"}}},
      {"a Delete-Foreign-Device-Table-Entry", {Ipv6Frame{7, 0x0A, "00 00 07" + node7}}},
      {"a Distribute-Broadcast-To-Network", {Ipv6Frame{8, 0x0C, "00 00 08" + whoIs}}},
      {"a BVLC-Result", {Ipv6Frame{7, 0x00, "00 00 07 00 30"}}},
      {"frames for a peer held until its address is known",
       {ToVmac7{}, ToVmac7{}, Ipv6Frame{7, 0x05, "00 00 07 05 EF 9E"}}},
      {"frames for a peer held until no answer comes", {ToVmac7{}, uint64_t{3}, uint64_t{3}}},
      {"a Virtual-Address-Resolution-ACK", {Ipv6Frame{8, 0x07, "00 00 08 05 EF 9E"}}},
      {"a peer learned, and an hour", {Ipv6Frame{7, 0x02, "00 00 07" + whoIs, 0}, uint64_t{3600}}},
  };
  std::vector<Operation> operations;
  // Each exchange runs against a plain node and against a BBMD. A message meant for a BBMD, such
  // as a registration, therefore also reaches a node that has to turn it down, and both ways are
  // swept.
  for (const bool isBbmd : {false, true}) {
    for (const auto& [name, steps] : exchanges) {
      operations.push_back({(isBbmd ? "to a BBMD, " : "") + name, [steps, isBbmd] {
                              auto device = std::make_shared<Ipv6Device>(isBbmd);
                              return Trial{[device, steps] {
                                for (const Ipv6Step& step : steps) device->Play(step);
                              }};
                            }});
    }
  }
  Sweep(operations);
}

// The procedures that replace a certificate of the peer's BACnet/SC port 2, whose Files are 1 (operational), 3 and 4
// (issuers), each answered in turn by the APDU that ends the procedure, "ii" the invoke ID of the request it answers.
TEST_F(LayersOfAStack, RemoteFileProcedures) {
  // Begins both answers about the peer's port: the service, then the object identifier (56 << 22)
  // + 2 = 0E 00 00 02, Network Port 2. It has to agree with remoteNetworkPort in the order below.
  const std::string port = "0C 0C 0E 00 00 02 ";
  // The answers that every procedure here needs first, in the order of its requests: the issuers'
  // Files 3 and 4, the operational File 1, and a file's content. That content is AA BB, the same
  // octets as the order's certificateToKeep.
  const std::vector<std::string> references = {"30 ii " + port + "1A 01 FF 3E C4 02 80 00 03 C4 02 80 00 04 3F",
                                               "30 ii " + port + "1B 40 00 02 3E C4 02 80 00 01 3F",
                                               "30 ii 06 11 0E 31 00 62 AA BB 0F"};
  // Appends the answers that differ to a copy of the common ones, so a removal comes to 3 + 2 = 5
  // answers and a write to 3 + 3 = 6.
  const auto then = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> answers = references;
    answers.insert(answers.end(), more);
    return answers;
  };
  using Kind = RemoteFileProcedureKind;
  const std::vector<std::tuple<std::string, Kind, std::vector<std::string>>> procedures = {
      {"a removal of an issuer", Kind::removeIssuer, then({"20 ii 0F", "20 ii 14"})},
      {"a removal of an issuer that the peer refuses to reinitialize for", Kind::removeIssuer,
       then({"20 ii 0F", "50 ii 14 91 04 91 1A"})},
      {"a write of an issuer", Kind::writeIssuer, then({"30 ii 07 09 00", "20 ii 0F", "20 ii 14"})},
      {"a write of an issuer that the peer rejects", Kind::writeIssuer, then({"60 ii 09", "60 ii 00"})},
      {"a renewal whose peer does not answer", Kind::renewOperationalCertificate, {"+10", "+10", "+10", "+10"}},
  };
  std::vector<Operation> operations;
  for (const auto& [name, kind, answers] : procedures) {
    operations.push_back({name, [kind, answers] {
                            auto host = std::make_shared<FakeHost>();
                            host->AddIpDevice();
                            host->Run();
                            host->TakeSent();
                            RunInHost(host->callbacks);
                            auto order = std::make_shared<RemoteFileProcedureOrder>();
                            order->kind = kind;
                            order->connectionString = Hex(FakeHost::kPeerIpAddress);
                            order->networkPortInstance = FakeHost::kIpPort;
                            order->remoteNetworkPort = 2;
                            order->certificateToKeep = Hex("AA BB");
                            order->certificateToWrite = Hex("CC");
                            return Trial{[host, order, answers] {
                              // Declared outside the pause, so that the copy made within it is
                              // still there for Start, which takes the order by move. The copying
                              // is the test's own work and must not fail, while Start itself runs
                              // with failures on.
                              std::optional<RemoteFileProcedureOrder> given;
                              {
                                const FailingAllocator::Pause pause;
                                given = *order;
                              }
                              // A 0 means that no procedure was started, which a failed allocation
                              // may well cause. There is then no request to answer, and the trial
                              // ends without a fault.
                              if (host->stack.GetRemoteFileProcedures().Start(std::move(*given)) == 0) return;
                              host->Run();
                              for (const std::string& answer : answers) {
                                if (answer.starts_with('+')) {
                                  // Reads the digits in place behind the plus sign. A substring
                                  // could allocate, and there is no pause here, so a failure could
                                  // hit the test's parsing instead of the stack.
                                  host->Advance(std::strtoull(answer.c_str() + 1, nullptr, 10));
                                  continue;
                                }
                                {
                                  const FailingAllocator::Pause pause;
                                  // The last confirmed request sent: | BVLC 4 | NPDU 01 04 | type | sizes | invoke ID |
                                  const auto request = std::ranges::find_if(
                                      host->sent.rbegin(), host->sent.rend(), [](const auto& sent) {
                                        return sent.octets.size() > 8 && sent.octets[6] >> 4 == 0;
                                      });
                                  // With no request waiting, the procedure is over or the failed
                                  // allocation kept its next request from going out. The answers
                                  // left have nothing to refer to, so the trial stops here.
                                  if (request == host->sent.rend()) return;
                                  char id[3];
                                  std::snprintf(id, sizeof id, "%02X", request->octets[8]);
                                  std::string apdu = answer;
                                  apdu.replace(apdu.find("ii"), 2, id);
                                  // Follows the reading of the invoke ID, because the iterator
                                  // points into the frames that are taken away. Once they are
                                  // gone, the next search can only find a request sent after this
                                  // answer, never this one again.
                                  host->TakeSent();
                                  QueueIp(*host, "01 00 " + apdu);
                                }
                                // Outside the pause, so the stack handles the answer and sends its
                                // next request with failures on.
                                host->Run();
                              }
                            }};
                          }});
  }
  Sweep(operations);
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
