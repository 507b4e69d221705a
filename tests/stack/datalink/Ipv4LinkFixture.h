/*
 * Sets up one host with an IPv4 device and turns what it sends into short strings that a test can
 * compare whole. A test hands a frame to From(), which delivers it through the host and returns
 * what was sent in turn; TakeSent() does the second half alone, for frames caused by time or by
 * direct calls on Link(). Taking the frames empties the host's list, so each result covers just
 * what happened since the last one.
 */
#pragma once

#include <gtest/gtest.h>

#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// A device at 192.168.1.10/24. What it sends reads "192.168.1.20: 81 00 00 06 00 30", with "all" for the local
// broadcast.
class Ipv4LinkFixture : public testing::Test {
 protected:
  using Sent = std::vector<std::string>;

  static constexpr BACnetObjectIdentifier kPortObject{ObjectType::networkPort, FakeHost::kIpPort};
  static constexpr uint16_t kUdpPort = 47808;
  static constexpr const char* kOwn = "192.168.1.10";
  static constexpr const char* kNeighbour = "192.168.1.20";

  Ipv4LinkFixture() {
    host.AddIpDevice();
    // Lets the start-up traffic out and drops it, so that a test sees its own frames alone.
    host.Run();
    host.TakeSent();
  }

  static BIpAddress Address(std::string_view text, uint16_t port = kUdpPort) {
    return MakeBIpAddress(HostOf(BACnetBVLLBDTEntry::ParseIpv4Address(text).value()), port);
  }

  BACnetDataLinkIPv4& Link() { return *host.stack.GetDataLinkLayer().GetIpv4DataLink(0); }

  Sent From(const BIpAddress& sender, std::string_view hex, std::string_view to = kOwn) {
    host.ReceiveIp(hex, ToHex(sender), ToHex(Address(to)));
    return TakeSent();
  }
  Sent From(std::string_view sender, std::string_view hex, std::string_view to = kOwn) {
    return From(Address(sender), hex, to);
  }

  Sent TakeSent() {
    Sent sent;
    for (const FakeHost::Frame& frame : host.TakeSent()) {
      EXPECT_EQ(frame.port, FakeHost::kIpPort);
      EXPECT_EQ(frame.broadcast, frame.peer.empty());
      std::string peer = frame.peer.empty() ? "all" : BIpAddressText(AddressFrom<BIpAddress>(frame.peer));
      // The usual port is cut off to keep expectations short; another port stays visible and makes
      // a comparison fail.
      if (peer.ends_with(":47808")) peer.erase(peer.find(':'));
      sent.push_back(peer + ": " + frame.Hex());
    }
    return sent;
  }

  // Each frame's destination and BVLC function: "all: 81 0B".
  static Sent Functions(Sent sent) {
    // Cuts behind the function octet: "all: 81 0B 00 08" becomes "all: 81 0B".
    for (std::string& frame : sent) frame.erase(frame.find(": ") + std::string_view(": 81 0B").size());
    return sent;
  }

  // Declared before the host, so it is constructed first and destroyed last, and captures for the
  // host's whole life.
  LogCapture log;
  FakeHost host;
};

}  // namespace QVRBACnetStack
