// The ways into the data links that allocate only on a path of their own, each run once with each of its allocations
// failing in turn: a BACnet/IP foreign device whose registration is accepted, announced with its I-Am and let lapse;
// a BACnet/IPv6 foreign device whose registration lapses, moves, fails and is dropped, which marks its Network Port's
// reliability to be evaluated again; an MS/TP port that starts its byte mode; and the refusals of the links, the BBMD
// and the BVLL messages while the log holds their lines. Each call answers as it does with no failure, and the link
// is left as it is then.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetBBMD.h"
#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/ipv4/bvll/BACnetBVLLBase.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/ipv6/HeldFrames.h"
#include "stack/datalink/ipv6/VmacTable.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/Sweep.h"
#include "support/FakeHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class DataLinkDoorsSweep : public OutOfMemory {};

using Octets8 = std::vector<uint8_t>;
// A call that the trial makes, answering a number that says what it did (its flag, a count, a state). One that asks
// for memory of its own may answer 0, that it failed, where it answers otherwise with no failure; the others answer as
// they do with no failure.
using Call = std::function<int64_t(FakeHost&)>;
struct Step {
  template <class F>
  requires std::is_invocable_r_v<int64_t, F&, FakeHost&> Step(F call)
      : call(std::move(call)) {}  // NOLINT(google-explicit-constructor): a step is judged by its answer
  Step(Call call, bool isAnswerJudged) : call(std::move(call)), isAnswerJudged(isAnswerJudged) {}

  Call call;
  bool isAnswerJudged = true;
};

Step MayFail(Call call) { return {std::move(call), false}; }

// A host that `make` builds with every allocation succeeding, then each step under a hold of the log's lines of its
// own, so that a line that a step writes asks for memory too. What the device queued for its reliability to be
// evaluated again is taken after each step, so that the next step's queueing asks for memory again. The steps answer
// as they do with no failure, and `state` reads the same of the host afterwards.
Operation Steps(std::string name, std::function<std::shared_ptr<FakeHost>()> make, std::vector<Step> steps,
                std::function<std::string(FakeHost&)> state) {
  using Answers = std::vector<int64_t>;
  const auto run = [steps](FakeHost& host, Answers& answers) {
    for (const Step& step : steps) {
      int64_t answer = 0;
      {
        const HeldLogLines held;
        answer = step.call(host);
      }
      const FailingAllocator::Pause pause;
      if (BACnetDBDevice* device = host.stack.GetDatabase().GetDefaultDevice()) {
        (void)device->TakePendingReliabilityEvaluations();
      }
      answers.push_back(answer);
    }
  };
  const auto show = [](const Answers& answers, const std::string& left) {
    std::string shown;
    for (const int64_t answer : answers) shown += std::to_string(answer) + " ";
    return shown + left;
  };
  Answers whole;
  std::string wholeState;
  {
    const std::shared_ptr<FakeHost> host = make();
    run(*host, whole);
    wholeState = state(*host);
  }
  return {std::move(name), [=] {
            auto host = make();
            auto answers = std::make_shared<Answers>();
            return Trial{[=] { run(*host, *answers); },
                         [=]() -> std::string {
                           const std::string left = state(*host);
                           bool isSound = answers->size() == whole.size() && left == wholeState;
                           for (size_t index = 0; isSound && index < whole.size(); ++index) {
                             const int64_t answer = (*answers)[index];
                             isSound = answer == whole[index] || (answer == 0 && !steps[index].isAnswerJudged);
                           }
                           if (isSound) return "";
                           return "answered and left " + show(*answers, left) + " where it gives " +
                                  show(whole, wholeState);
                         }};
          }};
}

// BACnet/IP

BIpAddress Ipv4At(uint8_t host) { return {10, 0, 1, host, 0xBA, 0xC0}; }

BACnetDataLinkIPv4& Ipv4Link(FakeHost& host) { return *host.stack.GetDataLinkLayer().GetIpv4DataLink(0); }

std::shared_ptr<FakeHost> MakeIpv4Host() {
  auto host = std::make_shared<FakeHost>();
  host->AddIpDevice();
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// A frame from `peer` that the next tick takes.
void QueueIpv4(FakeHost& host, std::string_view hex, const BIpAddress& peer) {
  const FailingAllocator::Pause pause;
  host.Queue(
      {.octets = Hex(hex), .peer = Octets8(peer.begin(), peer.end()), .localEndpoint = Hex(FakeHost::kOwnIpAddress)});
}

// A call that answers whether it sent: 1 when it says so and a frame went out, 2 when it says so and none did, which
// is a fault.
template <class Send>
int64_t SentIfTrue(FakeHost& host, Send send) {
  {
    const FailingAllocator::Pause pause;
    host.TakeSent();
  }
  const bool answer = send();
  const FailingAllocator::Pause pause;
  const bool sent = !host.TakeSent().empty();
  return answer ? (sent ? 1 : 2) : 0;
}

// The link registers with a BBMD, which accepts: the link enables its Network Port's foreign-device properties and
// announces the device with an I-Am through the BBMD. No renewal comes, and the registration lapses, which puts the
// Network Port's properties back. The device's own I-Am is sent again, and a BBMD refuses what the link sends wrong.
TEST_F(DataLinkDoorsSweep, AForeignDeviceOverBacnetIp) {
  const BIpAddress bbmd = Ipv4At(5);
  Sweep([&] {
    const std::vector<Step> steps = {
        MayFail([bbmd](FakeHost& host) {
          return SentIfTrue(host, [&] { return Ipv4Link(host).RegisterAsForeignDevice(bbmd, 60); });
        }),
        MayFail([bbmd](FakeHost& host) {
          QueueIpv4(host, "81 00 00 06 00 00", bbmd);
          host.Run();
          return int64_t{Ipv4Link(host).IsForeignDevice()};
        }),
        MayFail([bbmd](FakeHost& host) {
          BACnetNetworkParameters parameters;
          parameters.SetConnectionString(bbmd);
          return SentIfTrue(host, [&] { return Ipv4Link(host).SendIAmAsForeignDevice(parameters); });
        }),
        // Whatever the acceptance could not do, the lapse ends the registration and the port shows normal mode.
        MayFail([](FakeHost& host) {
          {
            const FailingAllocator::Pause pause;
            host.now += 61;
          }
          return int64_t{Ipv4Link(host).Loop()};
        }),
        [](FakeHost& host) {
          // No longer a foreign device, it has no I-Am to send through a BBMD.
          return int64_t{Ipv4Link(host).SendIAmAsForeignDevice(BACnetNetworkParameters())};
        },
        [](FakeHost& host) {
          BACnetBBMD& bbmd = Ipv4Link(host).GetBBMD();
          bbmd.SetEnabled(true);
          const bool refused = !bbmd.DistributeLocallyOriginatedBroadcast({});
          BACnetIPPacket invalid;
          return int64_t{refused} + 2 * !bbmd.ProcessOutgoingMessageBBMD(BACnetNetworkParameters(), invalid);
        },
    };
    return std::vector<Operation>{
        Steps("a foreign device's registration over BACnet/IP", MakeIpv4Host, steps, [](FakeHost& host) {
          return std::to_string(Ipv4Link(host).IsForeignDevice()) + " mode " +
                 host.Read({ObjectType::networkPort, FakeHost::kIpPort}, PropertyId::bacnetIpMode);
        })};
  });
}

// BACnet/IPv6

constexpr uint32_t kIpv6Port = 6;

BIpv6Address Ipv6At(uint8_t node) { return {0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, node, 0xBA, 0xC0}; }

BACnetDataLinkIPv6& Ipv6Link(FakeHost& host) { return host.stack.GetDataLinkLayer().GetIpv6DataLink(); }

// A device whose BACnet/IPv6 port, node 1, is registered as a foreign device with the BBMD at node 2.
std::shared_ptr<FakeHost> MakeIpv6Host() {
  auto host = std::make_shared<FakeHost>();
  host->AddIpDevice();
  EXPECT_TRUE(host->stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kIpv6Port, NetworkType::ipv6,
                                                                ProtocolLevel::bacnetApplication, 0,
                                                                NetworkNumberQuality::unknown));
  host->Run();
  BACnetDataLinkIPv6& link = Ipv6Link(*host);
  link.BindNetworkPort({FakeHost::kDevice, kIpv6Port});
  link.SetLocalAddress(Ipv6At(1));
  EXPECT_TRUE(link.RegisterAsForeignDevice(Ipv6At(2), 60));
  EXPECT_TRUE(link.ProcessIncomingPacket(Hex("82 00 00 09 00 00 02 00 00"), Ipv6At(2), Ipv6At(1)));
  (void)host->Device().TakePendingReliabilityEvaluations();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

void FailSends(FakeHost& host, bool fail) {
  const FailingAllocator::Pause pause;
  host.sendsFail = fail;
}

// Each change of the registration's failure marks the port's reliability to be evaluated again: the lapse, the move to
// another BBMD, a renewal that cannot be sent, a return to normal mode, the port's release and the link's reset.
// Unicasts to a peer whose address is unknown are held until the held frames are full; a mode that is none and a
// BBMD's address that is multicast are refused.
TEST_F(DataLinkDoorsSweep, AForeignDeviceOverBacnetIpv6) {
  Sweep([] {
    const auto renewalFails = [](FakeHost& host) {
      FailSends(host, true);
      const bool renewed = Ipv6Link(host).RenewForeignDeviceRegistration();
      FailSends(host, false);
      return int64_t{renewed};
    };
    const auto registers = [](FakeHost& host) {
      const BIpv6Address group{0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0xC0, 0xBA, 0xC0};
      BACnetDataLinkIPv6& link = Ipv6Link(host);
      return int64_t{link.RegisterAsForeignDevice(group, 60)} + 2 * link.RegisterAsForeignDevice(Ipv6At(3), 60);
    };
    const std::vector<Step> steps = {
        [](FakeHost& host) {
          {
            const FailingAllocator::Pause pause;
            host.now += 61;
          }
          return int64_t{Ipv6Link(host).Loop()};
        },
        registers,
        renewalFails,
        [](FakeHost& host) {
          BACnetDataLinkIPv6& link = Ipv6Link(host);
          return int64_t{link.SetMode(IPMode{7})} + 2 * link.SetMode(IPMode::normal);
        },
        registers,
        renewalFails,
        [](FakeHost& host) {
          Ipv6Link(host).ReleaseNetworkPort();
          return int64_t{Ipv6Link(host).IsForeignDeviceBbmdSet()};
        },
        [](FakeHost& host) {
          BACnetDataLinkIPv6& link = Ipv6Link(host);
          link.SetLocalAddress(Ipv6At(1));
          int64_t sent = 0;
          for (size_t index = 0; index < HeldFrames::kCapacity + 2; ++index) {
            const auto node = static_cast<uint8_t>(7 + index);
            const std::array<uint8_t, 13> frame = {0x82, 0x01, 0x00, 0x0D, 0x05, 0xEF, 0x9E,
                                                   0x00, 0x00, node, 0x01, 0x00, 0x04};
            sent = 2 * sent + (link.SendEncodedPacket(frame, Octets(frame).subspan(7, 3), false) == frame.size());
          }
          return sent;
        },
        registers,
        renewalFails,
        [](FakeHost& host) {
          Ipv6Link(host).Reset();
          return int64_t{Ipv6Link(host).IsForeignDeviceBbmdSet()};
        },
    };
    return std::vector<Operation>{
        Steps("a foreign device's registration over BACnet/IPv6", MakeIpv6Host, steps, [](FakeHost& host) {
          const BACnetDataLinkIPv6& link = Ipv6Link(host);
          return std::to_string(static_cast<unsigned>(link.GetMode())) + " " +
                 std::to_string(link.IsForeignDeviceBbmdSet());
        })};
  });
}

// MS/TP

// A device with an MS/TP port whose host serves no MAC address and no serial side yet.
std::shared_ptr<FakeHost> MakeMstpHost() {
  auto host = std::make_shared<FakeHost>();
  host->AddDevice();
  host->AddIpPort(FakeHost::kIpPort, 10);
  EXPECT_TRUE(host->stack.AddNetworkPortObjectWithNetworkNumber(
      FakeHost::kDevice, 3, NetworkType::mstp, ProtocolLevel::bacnetApplication, 30, NetworkNumberQuality::configured));
  host->callbacks.mstpSerialEntries = {};
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// The serial side appears, and the link makes its engine; the engine cannot start without a MAC address, and a
// unicast to a destination that is no MS/TP MAC is refused.
TEST_F(DataLinkDoorsSweep, AnMstpPortStartingItsByteMode) {
  Sweep([] {
    const auto link = [](FakeHost& host) -> BACnetDataLinkMSTP& {
      return host.stack.GetDataLinkLayer().GetFirstMstpDataLink();
    };
    const std::vector<Step> steps = {
        // A link that cannot make its engine stays in packet mode, and says so.
        MayFail([link](FakeHost& host) {
          {
            const FailingAllocator::Pause pause;
            std::fill_n(
                host.callbacks.mstpSerialEntries.begin(), 3, +[] {});
          }
          link(host).UpdateByteModeFunctions(host.callbacks);
          return int64_t{link(host).IsByteModeRunning()};
        }),
        [link](FakeHost& host) { return int64_t{link(host).RefreshByteModeConfiguration()}; },
        [link](FakeHost& host) -> int64_t {
          if (!link(host).IsByteModeRunning()) return 0;
          constexpr std::array<uint8_t, 4> kNpdu = {0x01, 0x00, 0x10, 0x08};
          constexpr std::array<uint8_t, 2> kNoMac = {0x05, 0x06};
          return static_cast<int64_t>(link(host).SendEncodedPacket(kNpdu, kNoMac, false));
        },
    };
    // A link that memory kept in packet mode makes its engine at the next tick's update.
    const auto engine = [link](FakeHost& host) {
      const FailingAllocator::Pause pause;
      link(host).UpdateByteModeFunctions(host.callbacks);
      return std::string(link(host).GetEngine() ? "engine" : "packet mode");
    };
    return std::vector<Operation>{Steps("an MS/TP port starting its byte mode", MakeMstpHost, steps, engine)};
  });
}

// Messages and tables

// Each BVLL message encoded into no room, its fixed part too, a BDT entry decoded from too few octets, a VMAC that a
// BACnet/IPv6 peer still uses heard in a Forwarded-NPDU from another address, which does not move it, and the data
// link layer asked for a link that it does not have or to bind a router port twice.
TEST_F(DataLinkDoorsSweep, RefusalsWhileTheLogHoldsTheirLines) {
  Sweep([] {
    std::vector<Step> steps;
    for (uint8_t function = 0; function <= 0x0B; ++function) {
      steps.push_back([function](FakeHost&) -> int64_t {
        std::unique_ptr<BACnetBVLLBase> message;
        {
          const FailingAllocator::Pause pause;
          message = BACnetBVLLBase::Factory(static_cast<BvllFunction>(function));
        }
        if (!message) return -1;
        BACnetStackErrorContainer error;
        std::array<uint8_t, 3> room{};
        const size_t encoded = message->Encode(room, error);
        return static_cast<int64_t>(encoded + message->EncodeFixedPart(room, 4, error));
      });
    }
    steps.push_back([](FakeHost&) -> int64_t {
      BACnetBVLLBDTEntry entry;
      BACnetStackErrorContainer error;
      constexpr std::array<uint8_t, 7> kCut = {0x0A, 0x00, 0x01, 0x05, 0xBA, 0xC0, 0xFF};
      return static_cast<int64_t>(entry.Decode(kCut, error));
    });
    steps.push_back([](FakeHost&) -> int64_t {
      VmacTable table;
      constexpr Ipv6Vmac kVmac = {0, 0, 7};
      const bool learned = table.Learn(kVmac, Ipv6At(7), false, 100).has_value();
      return int64_t{learned} + 2 * table.Learn(kVmac, Ipv6At(8), true, 110).has_value();
    });
    // The layer refuses a port that no link serves, and a router port for a link that another one holds.
    steps.push_back([](FakeHost& host) -> int64_t {
      BACnetDataLinkLayer& layer = host.stack.GetDataLinkLayer();
      return int64_t{layer.ResolveOutgoingDataLink(99) == nullptr} +
             2 * (layer.ResolveOutgoingDataLink(BACNET_NETWORK_PORT_DEFAULT) == nullptr);
    });
    steps.push_back([](FakeHost& host) -> int64_t {
      BACnetDataLinkLayer& layer = host.stack.GetDataLinkLayer();
      constexpr std::array<uint8_t, 2> kCutAddress = {0xC0, 0xA8};
      const NetworkPortClaim claim{FakeHost::kDevice, 40};
      return int64_t{layer.ClaimIpv4DataLinkForNetworkPort(claim, kCutAddress) == nullptr} +
             2 * (layer.ClaimMstpDataLinkForNetworkPort(claim, kCutAddress) == nullptr);
    });
    steps.push_back([](FakeHost& host) -> int64_t {
      BACnetDataLinkIPv4& link = Ipv4Link(host);
      link.SetRouterPort(1);
      return int64_t{BACnetDataLinkLayer::ApplyRouterPortBinding(2, link)} + 2 * link.HasRouterPort();
    });
    return std::vector<Operation>{
        Steps("the links' messages and tables refusing", MakeIpv4Host, steps, [](FakeHost&) { return std::string(); })};
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
