#pragma once

#include "ServiceTest.h"
#include "stack/application/client/PropertyArrays.h"
#include "support/FakeScHost.h"

namespace QVRBACnetStack {

// The device as a client. Its peer is either played by the test, or is `server`: a second stack on the same network.
class ClientTest : public ServiceTest {
 protected:
  static constexpr uint32_t kServer = 5;

  ClientTest() { server.AddIpDevice(kServer, FakeHost::kPeerIpAddress); }

  // The request that was sent last, from its service choice on; `invokeId` is set to its.
  std::string TakeRequest() {
    const std::string apdu = host.TakeApdus();
    if (apdu.empty()) return "nothing";
    invokeId = apdu.substr(6, 2);
    return apdu.substr(9);
  }

  // "ii" stands for the invoke ID.
  std::string WithInvokeId(std::string hex) const {
    for (size_t at = 0; (at = hex.find("ii")) != std::string::npos;) hex.replace(at, 2, invokeId);
    return hex;
  }
  void NoteInvokeId(const SentRequest& sent) { invokeId = sent ? ToHex(Octets(&sent->invokeId, 1)) : "not sent"; }

  // Carries frames both ways until neither stack has more to say. Those whose number is in `lost` do not arrive.
  void Converse() {
    while (!host.sent.empty() || !server.sent.empty()) {
      Carry(host, FakeHost::kOwnIpAddress, server);
      Carry(server, FakeHost::kPeerIpAddress, host);
    }
  }

  void ConverseFor(int seconds) {
    for (Converse(); seconds > 0; --seconds, Converse()) {
      host.Advance(1);
      server.Advance(1);
    }
  }

  FakeScHost server;
  const std::vector<uint8_t> peerAddress = Hex(FakeHost::kPeerIpAddress);
  const PeerFields peer{peerAddress, FakeHost::kIpPort, kLocalNetwork, {}};
  std::string invokeId;
  size_t carried = 0;
  std::set<size_t> lost;

 private:
  void Carry(FakeHost& from, std::string_view address, FakeHost& to) {
    for (const FakeHost::Frame& frame : from.TakeSent()) {
      if (!lost.contains(carried++)) to.ReceiveIp(frame.Hex(), address, ToHex(frame.peer));
    }
  }
};

}  // namespace QVRBACnetStack
