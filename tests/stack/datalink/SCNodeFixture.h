#pragma once

#include <gmock/gmock.h>

#include "support/FakeScHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// A BACnet/SC node whose hubs and peers the test plays. Its Network Port is read and written over BACnet/IP.
class SCNodeFixture : public testing::Test, public FakeScHost {
 protected:
  using Status = BACnetSCWebsocketStatus;
  using FakeHost::Run;

  static inline const std::string kPrimary = "wss://primary";
  static inline const std::string kFailover = "wss://failover:4443";
  static inline const std::string kAll = "FF FF FF FF FF FF";
  static constexpr unsigned kHubNode = 100;

  SCNodeFixture() {
    callbacks.CallbackInitiateWebsocket = [this](std::string_view uri) {
      dialled_ += (dialled_.empty() ? "" : " | ") + std::string(uri);
      return true;
    };
    AddScDevice();
    AddIpPort();
  }

  BACnetSCHubConnector& Connector() { return Link().GetHubConnector(); }
  const std::vector<SCFailedConnection>& Failures() {
    return Connector().GetFailedConnectionLog().GetFailedConnectionRequests();
  }

  void UseHubs(const std::string& failover = "") {
    ASSERT_TRUE(stack.SetBACnetSCHubConnector(kDevice, kScPort, {}, kPrimary, failover));
    Run();
  }

  // The URIs that the node has opened since the last call.
  std::string TakeDialled() { return std::exchange(dialled_, {}); }
  unsigned SecondsUntilItDials(const std::string& uri) {
    constexpr unsigned kPatience = 1000;
    unsigned seconds = 0;
    for (; dialled_.empty() && seconds < kPatience; ++seconds) Advance(1);
    EXPECT_EQ(TakeDialled(), uri);
    return seconds;
  }

  // These answer TakeEvents().

  std::string Report(const std::string& connection, Status status, uint32_t closeCode = 0) {
    stack.SetBACnetSCWebSocketStatus(connection, static_cast<uint8_t>(status), closeCode);
    Run();
    return TakeEvents();
  }
  std::string Hear(const std::string& connection, std::string_view hex) {
    Receive({.octets = Hex(hex), .peer = {connection.begin(), connection.end()}, .port = kScPort});
    return TakeEvents();
  }
  std::string After(uint64_t seconds) {
    Advance(seconds);
    return TakeEvents();
  }
  // A What-Is-Network-Number of its own.
  std::string Send(const std::string& connectionString) {
    BACnetNetworkParameters parameters;
    parameters.SetClientNetworkParameters(AsOctets(connectionString), DataLinkType::sc, false, kLocalNetwork, {});
    BACnetSCPacket packet;
    BACnetStackErrorContainer error;
    packet.Decode(Hex("01 00 00 00 01 80 12"), error);
    return Link().ProcessOutgoingPacket(nullptr, parameters, packet) ? TakeEvents() : "refused";
  }

  // Lets a WebSocket that was dialled open, and answers the message ID of the Connect-Request on it.
  std::string Open(const std::string& uri) { return IdOf(Report(uri, Status::connected)); }
  std::string Accept(const std::string& uri, unsigned node = kHubNode) {
    TakeDialled();
    return Hear(uri, ConnectAccept(Open(uri), node));
  }

  static std::string IdOf(const std::string& event) {
    const size_t frame = event.find(": ");
    return frame == std::string::npos ? "no frame" : event.substr(frame + std::size(": 06 02"), std::size("00 00") - 1);
  }
  static std::string ConnectAccept(const std::string& id, unsigned node) {
    return "07 02 " + id + " 22 00 01 00 " + Vmac(node) + " " + Uuid(node) + " 18 00 05 D9";
  }
  // From the payload on, with the error class communication.
  static std::string Nak(const std::string& function, const std::string& code, std::string_view details = {},
                         const std::string& marker = "00") {
    return function + " 01 " + marker + " 00 07 00 " + code + (details.empty() ? "" : " " + ToHex(AsOctets(details)));
  }

  std::string ReadPort(PropertyId property) { return Read(kScPortObject, property); }
  template <class Value>
  std::vector<Value> ReadPortAs(PropertyId property) {
    const std::vector<uint8_t> octets = Hex(ReadPort(property));
    std::vector<Value> values;
    for (Octets rest = octets; !rest.empty();) {
      BACnetStackErrorContainer error;
      const size_t length = values.emplace_back().Decode(rest, error);
      EXPECT_NE(length, 0u) << ToHex(rest);
      rest = length == 0 ? Octets() : rest.subspan(length);
    }
    return values;
  }

  LogCapture log;

 private:
  std::string dialled_;
};

}  // namespace QVRBACnetStack
