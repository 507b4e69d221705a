// Frames from BACnet/IP, BACnet/IPv6 and MS/TP into a routing device that executes every service and holds an object
// of every type. Each piece is one frame, or a pause: the selector's low two bits choose the door (3 lets up to a
// minute pass), the next three the sender, and the one above them a broadcast.

#include "FuzzInput.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "support/FakeHost.h"

using namespace QVRBACnetStack;

namespace {

// Instances of the network port objects, not the router's port numbers: MS/TP is 3 here but 2 in
// AddPort, where 3 is IPv6.
constexpr uint32_t kMstpPort = 3;
constexpr uint32_t kIpv6Port = 6;
constexpr uint8_t kOwnMac = 1;
constexpr uint8_t kMstpBroadcast = 0xFF;
constexpr uint16_t kHighestObjectType = 64;

// [2001::n]:47808, or the group that BACnet/IPv6 broadcasts to.
BIpv6Address Ipv6Node(uint8_t node, bool group = false) {
  if (group) return {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0xC0, 0xBA, 0xC0};
  // The node is the last octet of the address; the two after it are the port, most significant
  // first: 0xBA * 256 + 0xC0 = 47808.
  return {0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, node, 0xBA, 0xC0};
}

// Keeps one host and stack for all the pieces of an input, so an early frame can change what a
// later one meets.
class RoutingDevice {
 public:
  RoutingDevice() {
    host.callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
    host.AddDevice();
    host.AcceptWrites();
    host.AddIpPort(FakeHost::kIpPort, 10);
    host.Serve({ObjectType::networkPort, kMstpPort}, PropertyId::macAddress, std::vector{kOwnMac});
    host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kMstpPort, NetworkType::mstp,
                                                     ProtocolLevel::bacnetApplication, 30,
                                                     NetworkNumberQuality::configured);
    host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kIpv6Port, NetworkType::ipv6,
                                                     ProtocolLevel::bacnetApplication, 60,
                                                     NetworkNumberQuality::configured);
    host.stack.GetDataLinkLayer().GetIpv6DataLink().SetLocalAddress(Ipv6Node(1));
    // The bound is inclusive: types 0 to 64 are added, each as instance 1, which is why the files
    // below take instances 2 and 3.
    for (uint16_t type = 0; type <= kHighestObjectType; ++type) {
      host.stack.AddObject(FakeHost::kDevice, {static_cast<ObjectType>(type), 1});
    }
    host.stack.AddFileObject(FakeHost::kDevice, 2, /*writable=*/true, /*configurationFile=*/false, 0);
    host.stack.AddFileObject(FakeHost::kDevice, 3, /*writable=*/true, /*configurationFile=*/false, 1);

    host.callbacks.mstpSerialEntries = {};
    std::fill_n(
        host.callbacks.mstpSerialEntries.begin(), 3, +[] {});
    BACnetPhysicalRouter& router = host.stack.GetNetworkLayer().GetPhysicalRouter();
    // Networks 10, 30 and 60 repeat the numbers given to the port objects above; change them
    // together.
    router.AddPort(1, 10, DataLinkType::ipv4);
    router.AddPort(2, 30, DataLinkType::mstp);
    router.AddPort(3, 60, DataLinkType::ipv6);
    router.SetRoutingEnabled(true);
    host.Run();  // which starts the MS/TP engine
    Settle();
  }

  void Take(const FuzzInput::Piece& piece) {
    // Senders run from 2 to 9, so none is kOwnMac or IPv6 node 1. Selector 0x2E, for example, has
    // low bits 2 (MS/TP), then 3 (sender 5), and bit 0x20 set (broadcast).
    const uint8_t sender = 2 + (piece.selector >> 2 & 7);
    const bool broadcast = piece.selector & 0x20;
    const std::vector<uint8_t> octets(piece.octets.begin(), piece.octets.end());
    switch (piece.selector & 3) {
      case 0: {
        // Only the local endpoint tells a broadcast from a unicast here; the peer is
        // 192.168.1.sender, port 47808, either way.
        const std::vector<uint8_t> local = Hex(broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress);
        host.Receive({.octets = octets, .peer = {0xC0, 0xA8, 0x01, sender, 0xBA, 0xC0}, .localEndpoint = local});
        break;
      }
      case 1: {
        const BIpv6Address from = Ipv6Node(sender);
        const BIpv6Address to = Ipv6Node(1, broadcast);
        host.Receive({.octets = octets,
                      .peer = {from.begin(), from.end()},
                      .port = kIpv6Port,
                      .localEndpoint = {to.begin(), to.end()}});
        break;
      }
      case 2:
        HearOnMstp(sender, broadcast ? kMstpBroadcast : kOwnMac, piece.octets);
        break;
      default:
        // An empty piece still moves the clock by 1; otherwise the first octet gives 0 to 59, so
        // 125 becomes 5.
        host.Advance(piece.octets.empty() ? 1 : piece.octets[0] % 60);
    }
    Settle();
  }

 private:
  BACnetMSTPEngine& Engine() { return *host.stack.GetDataLinkLayer().GetFirstMstpDataLink().GetEngine(); }

  // Puts a frame straight into the engine's receive ring, with no serial line. Take settles after
  // each piece, so one frame at most is added between runs.
  void HearOnMstp(uint8_t source, uint8_t destination, std::span<const uint8_t> npdu) {
    BACnetMSTPEngine& engine = Engine();
    BACnetMSTPEngine::ReceiveSlot& slot = engine.receiveRing[engine.receiveHead % engine.receiveRing.size()];
    // Cut to the slot's room before the length is stored, so that the length and the copy below
    // agree.
    npdu = npdu.first(std::min(npdu.size(), slot.npdu.size()));
    slot = {engine.resetGeneration, static_cast<uint16_t>(npdu.size()), source, destination, {}};
    std::ranges::copy(npdu, slot.npdu.begin());
    // The head counts on without wrapping to the ring size, hence the modulo above. It moves last,
    // once the slot is complete.
    ++engine.receiveHead;
  }

  // Runs the stack to rest, and throws away what it sent.
  void Settle() {
    // Goes round until Tick returns false. Setting the tail to the head empties the transmit ring
    // on each round, so frames queued for MS/TP do not pile up.
    do {
      host.Run();
      Engine().transmitTail = Engine().transmitHead.load();
    } while (host.stack.Tick());
    host.TakeSent();
  }

  FakeHost host;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput::SilenceStandardOutput();
  // A new device for each input keeps the objects and settings that one input changed out of the
  // next.
  RoutingDevice device;
  FuzzInput::Pieces pieces(data, size);
  while (const auto piece = pieces.Next()) device.Take(*piece);
  return 0;
}
