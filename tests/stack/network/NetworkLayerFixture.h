#pragma once

#include <gtest/gtest.h>

#include "stack/database/BACnetDatabase.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// A device on BACnet/IP networks. Port n is on 192.168.n.0, and a peer is named by the last octet of its address.
class NetworkLayerFixture : public testing::Test {
 protected:
  static constexpr uint8_t kOwnHost = 10;
  static constexpr bool kBroadcast = true;

  NetworkLayerFixture() { host_.AddDevice(); }

  static std::vector<uint8_t> Address(uint8_t port, uint8_t host) { return {192, 168, port, host, 0xBA, 0xC0}; }
  void AddPort(uint8_t port, uint16_t network) { host_.AddIpPort(port, network, ToHex(Address(port, kOwnHost))); }

  // Both answer the NPDUs that went out, as "2/7: 01 00 ..." for port 2 and peer 7; "*" is a broadcast.
  std::string Receive(uint8_t port, uint8_t peer, const std::string& npdu, bool broadcast = false) {
    std::vector<uint8_t> frame = Hex((broadcast ? "81 0B 00 00 " : "81 0A 00 00 ") + npdu);
    WriteBigEndian(MutableOctets(frame).subspan(2, 2), frame.size());
    host_.Receive({frame, Address(port, peer), port, false, Address(port, broadcast ? 255 : kOwnHost)});
    return Wait(0);
  }
  std::string Wait(uint64_t seconds) {
    constexpr size_t kBvllHeaderLength = 4;
    host_.now += seconds;
    host_.Run();
    std::string text;
    for (const FakeHost::Frame& frame : host_.TakeSent()) {
      text += (text.empty() ? "" : " | ") + std::to_string(frame.port) + "/" +
              (frame.broadcast ? "*" : std::to_string(frame.peer.at(3))) + ": " +
              ToHex(Octets(frame.octets).subspan(kBvllHeaderLength));
    }
    return text;
  }

  LogCapture log_;
  FakeHost host_;
  BACnetNetworkLayer& layer_ = host_.stack.GetNetworkLayer();
};

}  // namespace QVRBACnetStack
