// The layers of the stack as the host and their neighbours call them directly, with each allocation failing in turn: a
// router between BACnet/IP and MS/TP hears network layer messages and routed frames from both sides, a BBMD serves its
// tables and carries broadcasts, and the host changes a device's objects, properties and ports. No exception may leave
// the stack, a router still routes afterwards, and a call that a device refuses changes nothing that it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <variant>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/Sweep.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

// Faults that these sweeps find and that are not mended yet, as OutOfMemorySweepTest.cpp keeps its own: the start of
// an operation's name and a part of what it tells.
const std::vector<std::pair<std::string_view, std::string_view>> kNotMendedYet = {};

class LayersOfAStack : public testing::Test {
 protected:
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
    if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
  }

  void Sweep(const std::vector<Operation>& operations) {
    const std::vector<std::string> faults = SweepOperations(*sweeper_, operations, [](const std::string& fault) {
      return std::ranges::any_of(kNotMendedYet, [&](const auto& row) {
        return fault.starts_with(row.first) && fault.find(row.second) != std::string::npos;
      });
    });
    std::string told;
    for (const std::string& fault : faults) told += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << "operations with faults (seed " << sweeper_->GetSeed() << "):" << told;
  }

  static Sweeper* sweeper_;
};

Sweeper* LayersOfAStack::sweeper_ = nullptr;

// A frame that a peer sends, an NPDU that an MS/TP station sends, or so many seconds that pass.
struct FromIp {
  std::string npdu;
  bool broadcast = false;
};
struct FromMstp {
  uint8_t source;
  std::string npdu;
};
using Step = std::variant<FromIp, FromMstp, uint64_t>;

// A device that routes between BACnet/IP port 1 on network 10 and MS/TP port 3, with MAC 1, on network 30.
class Router {
 public:
  static constexpr uint32_t kMstpPort = 3;
  static constexpr std::string_view kNeighbour = "C0 A8 01 14 BA C0";

  // A proxying router answers Who-Is for the MS/TP stations that cannot, and keeps a table of the devices of its
  // networks.
  explicit Router(bool isProxying) {
    host.AddDevice();
    host.AddIpPort(FakeHost::kIpPort, 10);
    host.Serve({ObjectType::networkPort, kMstpPort}, PropertyId::macAddress, Octets8{1});
    EXPECT_TRUE(host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kMstpPort, NetworkType::mstp,
                                                                 ProtocolLevel::bacnetApplication, 30,
                                                                 NetworkNumberQuality::configured));
    host.callbacks.mstpSerialEntries = {};
    std::fill_n(
        host.callbacks.mstpSerialEntries.begin(), 3, +[] {});
    BACnetPhysicalRouter& router = host.stack.GetNetworkLayer().GetPhysicalRouter();
    router.AddPort(1, 10, DataLinkType::ipv4);
    router.AddPort(2, 30, DataLinkType::mstp);
    router.SetRoutingEnabled(true);
    if (isProxying) {
      auto* port = host.Device().FindState<BACnetStackNetworkPortMSTP>(kMstpPort);
      EXPECT_TRUE(port);
      if (port) {
        port->SetProxyCapable(true);
        port->SetSubordinateProxyEnable(true);
        port->SetAutoSubordinateDiscovery(true);
      }
      host.Device().SetDeviceAddressProxyEnabled(true);
    }
    Drain();
    RunInHost(host.callbacks);
  }

  BACnetMSTPEngine& Engine() { return *host.stack.GetDataLinkLayer().GetFirstMstpDataLink().GetEngine(); }

  // What the stack queued for the line, in hex, " | " between frames.
  std::string Drain() {
    std::string frames;
    for (host.Run(); Engine().transmitTail != Engine().transmitHead; host.Run()) {
      const BACnetMSTPEngine::TransmitSlot& slot = Engine().transmitRing[Engine().transmitTail % kRing];
      frames += (frames.empty() ? "" : " | ") + ToHex(Octets(slot.npdu).first(slot.length));
      ++Engine().transmitTail;
    }
    host.TakeSent();
    return frames;
  }

  void Play(const Step& step) {
    if (const auto* frame = std::get_if<FromIp>(&step)) {
      {
        const FailingAllocator::Pause pause;
        Octets8 octets = Hex(std::string(frame->broadcast ? "81 0B 00 00 " : "81 0A 00 00 ") + frame->npdu);
        octets[2] = static_cast<uint8_t>(octets.size() >> 8);
        octets[3] = static_cast<uint8_t>(octets.size());
        host.Queue({.octets = octets,
                    .peer = Hex(kNeighbour),
                    .localEndpoint = Hex(frame->broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress)});
      }
      host.Run();
    } else if (const auto* station = std::get_if<FromMstp>(&step)) {
      {
        const FailingAllocator::Pause pause;
        const Octets8 npdu = Hex(station->npdu);
        BACnetMSTPEngine::ReceiveSlot& slot = Engine().receiveRing[Engine().receiveHead % kReceiveRing];
        slot = {Engine().resetGeneration, static_cast<uint16_t>(npdu.size()), station->source, 1, {}};
        std::ranges::copy(npdu, slot.npdu.begin());
        ++Engine().receiveHead;
      }
      host.Run();
    } else {
      host.Advance(std::get<uint64_t>(step));
    }
  }

  FakeHost host;

 private:
  const size_t kRing = BACnetMSTPEngine().transmitRing.size();
  const size_t kReceiveRing = BACnetMSTPEngine().receiveRing.size();
};

// A frame for a station on network 30, which the router must carry to the line after any failure.
const FromIp kToTheLine{"01 24 00 1E 01 05 FF 10 08 09 01 19 01"};

TEST_F(LayersOfAStack, FramesThroughARouter) {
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
      {"a frame for a station of the line", {kToTheLine}},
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
  };
  std::vector<Operation> operations;
  for (const bool isProxying : {false, true}) {
    for (const auto& [name, steps] : exchanges) {
      operations.push_back({(isProxying ? "through a proxy, " : "") + name, [steps, isProxying] {
                              auto router = std::make_shared<Router>(isProxying);
                              return Trial{[router, steps] {
                                             for (const Step& step : steps) router->Play(step);
                                           },
                                           [router]() -> std::string {
                                             router->Drain();
                                             router->host.Advance(5);
                                             router->Drain();
                                             router->Play(kToTheLine);
                                             const std::string line = router->Drain();
                                             if (line.find("10 08 09 01 19 01") != std::string::npos) return {};
                                             return "the router no longer carries a frame to network 30: " + line;
                                           }};
                            }});
    }
  }
  Sweep(operations);
}

// A BBMD with two peers and a foreign device registered.
std::shared_ptr<FakeHost> MakeBbmd() {
  auto host = std::make_shared<FakeHost>();
  host->AddIpDevice();
  BACnetBBMD& bbmd = host->stack.GetDataLinkLayer().GetIpv4DataLink(0)->GetBBMD();
  bbmd.SetEnabled(true);
  EnableNetworkPortBbmdMode(host->Device(), FakeHost::kIpPort);
  const auto address = [](std::string_view text) {
    return MakeBIpAddress(HostOf(BACnetBVLLBDTEntry::ParseIpv4Address(text).value()), 47808);
  };
  constexpr Ipv4Address kTwoHop{255, 255, 255, 255};
  for (const BACnetBVLLBDTEntry& entry :
       {BACnetBVLLBDTEntry(address("10.0.1.5"), kTwoHop), BACnetBVLLBDTEntry(address("192.168.1.10"), kTwoHop),
        BACnetBVLLBDTEntry(address("10.0.2.5"), kTwoHop)}) {
    bbmd.AddBroadcastDistributionTableEntry(entry);
  }
  bbmd.SetHostBDTEntryIndex(1);
  host->ReceiveIp("81 05 00 06 00 3C", "0A 00 03 07 BA C0");
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

TEST_F(LayersOfAStack, FramesThroughABbmd) {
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
           auto frame = std::make_shared<FakeHost::Frame>(FakeHost::Frame{
               .octets = Hex(hex),
               .peer = Hex(sender),
               .localEndpoint = Hex(broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress)});
           return Trial{[host, frame] {
             {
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
  operations.push_back({"a BBMD whose foreign device's registration expires", [] {
                          auto host = MakeBbmd();
                          return Trial{[host] { host->Advance(120); }};
                        }});
  Sweep(operations);
}

// The device, a value and the ports, as a ReadPropertyMultiple of every property answers them.
std::string ShownState(FakeHost& host) {
  const std::string all = host.Request(ConfirmedService::readPropertyMultiple,
                                       "0C 02 05 EF 9E 1E 09 08 1F 0C 00 80 00 01 1E 09 08 1F 0C 00 80 00 02 1E 09 08 "
                                       "1F 0C 0E 00 00 01 1E 09 08 1F 0C 0E 00 00 07 1E 09 08 1F");
  host.TakeSent();
  return all;
}

// One call of the host on a device with an Analog Value 1 and a File 3: refused, it changes nothing that the device
// shows; done, it shows what it does with every allocation succeeding. A call that answers nothing is either.
struct DeviceCall {
  std::string name;
  std::function<std::optional<bool>(FakeHost&, BACnetDBDevice&)> call;
};

Operation Calling(const DeviceCall& row) {
  const auto whole = std::make_shared<std::optional<std::string>>();
  return {row.name, [row, whole] {
            auto host = std::make_shared<FakeHost>();
            host->AddIpDevice();
            host->stack.AddObject(FakeHost::kDevice, {ObjectType::analogValue, 1});
            host->stack.AddFileObject(FakeHost::kDevice, 3, true, false, 1);
            host->Run();
            host->TakeSent();
            RunInHost(host->callbacks);
            auto shown = std::make_shared<std::string>(ShownState(*host));
            auto answer = std::make_shared<std::optional<bool>>();
            return Trial{[host, row, answer] {
                           *answer = row.call(*host, host->Device());
                           host->Run();
                         },
                         [host, shown, answer, whole]() -> std::string {
                           host->TakeSent();
                           const std::string now = ShownState(*host);
                           if (!whole->has_value()) *whole = answer->value_or(true) ? now : *shown;
                           if (!answer->has_value()) {
                             return now == *shown || now == **whole ? "" : "the call left the device showing " + now;
                           }
                           if (!**answer && now != *shown)
                             return "a refused call changed what the device shows: " + now;
                           if (**answer && now != **whole) return "a call that succeeded shows " + now;
                           return {};
                         }};
          }};
}

TEST_F(LayersOfAStack, CallsOfADevice) {
  using enum PropertyId;
  using Answer = std::optional<bool>;
  constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};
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
      {"SetServiceEnabled",
       [](FakeHost& host, BACnetDBDevice&) {
         return host.stack.SetServiceEnabled(FakeHost::kDevice, ServicesSupported::readRange, false);
       }},
      {"AddDevice of a second device", [](FakeHost& host, BACnetDBDevice&) { return host.stack.AddDevice(7); }},
      {"SetBACnetSCUuid",
       [](FakeHost& host, BACnetDBDevice&) {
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

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
