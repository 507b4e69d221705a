// A router between BACnet/IP and MS/TP that a sweep drives with frames from both sides and with time that passes.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {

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

// Gives the next tick a BACnet/IP frame of an NPDU, to the device or to the local broadcast address.
void QueueIp(FakeHost& host, std::string_view npdu, bool broadcast = false,
             std::string_view peer = FakeHost::kPeerIpAddress);

// A device that routes between BACnet/IP port 1 on network 10 and MS/TP port 3, with MAC 1, on network 30.
class Router {
 public:
  static constexpr uint32_t kMstpPort = 3;
  static constexpr std::string_view kNeighbour = "C0 A8 01 14 BA C0";
  // A frame for a station on network 30, which the router must carry to the line after any failure.
  static inline const FromIp kToTheLine{"01 24 00 1E 01 05 FF 10 08 09 01 19 01"};

  // A proxying router answers Who-Is for the MS/TP stations that cannot, and keeps a table of the devices of its
  // networks.
  explicit Router(bool isProxying);

  BACnetMSTPEngine& Engine() { return *host.stack.GetDataLinkLayer().GetFirstMstpDataLink().GetEngine(); }

  // What the stack queued for the line, in hex, " | " between frames.
  std::string Drain();
  void Play(const Step& step);
  // Nothing, when the router still carries a frame to network 30 once what it was doing is over, where `carried` is
  // the part of it that shows on the line.
  std::string CheckStillRoutes(const FromIp& frame = kToTheLine, std::string_view carried = "10 08 09 01 19 01");

  FakeHost host;

 private:
  const size_t kRing = BACnetMSTPEngine().transmitRing.size();
  const size_t kReceiveRing = BACnetMSTPEngine().receiveRing.size();
};

}  // namespace QVRBACnetStack::OutOfMemorySweep
