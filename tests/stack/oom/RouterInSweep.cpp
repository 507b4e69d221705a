/*
 * Sets up a router on a fake host and drives it for out-of-memory sweeps. IP frames go in through
 * the host's queue, while MS/TP frames are written straight into the engine's receive ring and
 * what the router sends to the line is read back from its transmit ring. The constructor discards
 * the start-up traffic. Play leaves its output in the transmit ring, so Drain has to follow to
 * collect it, and CheckStillRoutes combines the two after a sweep step.
 */
#include "stack/oom/RouterInSweep.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/oom/HostInSweep.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {

using Octets8 = std::vector<uint8_t>;

void QueueIp(FakeHost& host, std::string_view npdu, bool broadcast, std::string_view peer) {
  const FailingAllocator::Pause pause;
  Octets8 octets = Hex(std::string(broadcast ? "81 0B 00 00 " : "81 0A 00 00 ") + std::string(npdu));
  // The length counts the whole frame with its 4-octet header, high octet first: an NPDU of 13
  // octets makes 17, written as 00 11.
  octets[2] = static_cast<uint8_t>(octets.size() >> 8);
  octets[3] = static_cast<uint8_t>(octets.size());
  host.Queue({.octets = octets,
              .peer = Hex(peer),
              .localEndpoint = Hex(broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress)});
}

Router::Router(bool isProxying) {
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

std::string Router::Drain() {
  std::string frames;
  // The host runs before each look at the ring, so frames that it produces while earlier ones are
  // taken are collected too. Head and tail are running counts, and the remainder by the ring's
  // size picks the slot.
  for (host.Run(); Engine().transmitTail != Engine().transmitHead; host.Run()) {
    const BACnetMSTPEngine::TransmitSlot& slot = Engine().transmitRing[Engine().transmitTail % kRing];
    frames += (frames.empty() ? "" : " | ") + ToHex(Octets(slot.npdu).first(slot.length));
    ++Engine().transmitTail;
  }
  host.TakeSent();
  return frames;
}

void Router::Play(const Step& step) {
  if (const auto* frame = std::get_if<FromIp>(&step)) {
    QueueIp(host, frame->npdu, frame->broadcast, kNeighbour);
    host.Run();
  } else if (const auto* station = std::get_if<FromMstp>(&step)) {
    {
      // The pause ends with this block, before the host runs, so only the building of the input is
      // spared from failing allocations.
      const FailingAllocator::Pause pause;
      const Octets8 npdu = Hex(station->npdu);
      BACnetMSTPEngine::ReceiveSlot& slot = Engine().receiveRing[Engine().receiveHead % kReceiveRing];
      slot = {Engine().resetGeneration, static_cast<uint16_t>(npdu.size()), station->source, 1, {}};
      std::ranges::copy(npdu, slot.npdu.begin());
      // The head moves only once the slot is filled, as it is what shows the slot to the reader.
      ++Engine().receiveHead;
    }
    host.Run();
  } else {
    host.Advance(std::get<uint64_t>(step));
  }
}

std::string Router::CheckStillRoutes(const FromIp& frame, std::string_view carried) {
  // Clears the line before and after the 5 seconds pass, so a late frame of earlier work cannot be
  // taken for the one carried now.
  Drain();
  host.Advance(5);
  Drain();
  Play(frame);
  const std::string line = Drain();
  if (line.find(carried) != std::string::npos) return {};
  return "the router no longer carries a frame to network 30: " + line;
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
