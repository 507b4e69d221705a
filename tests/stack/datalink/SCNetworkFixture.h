#pragma once

#include <gmock/gmock.h>

#include <list>

#include "support/FakeScHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// Whole stacks, joined by WebSockets and by one BACnet/IP network.
class SCNetwork : public testing::Test {
 protected:
  // One end of a WebSocket.
  struct End {
    FakeScHost* host;
    std::string connection;
    uint32_t port = FakeScHost::kScPort;

    auto operator<=>(const End&) const = default;
  };

  FakeScHost& AddNode(unsigned number, uint16_t network = kLocalNetwork) {
    FakeScHost& host = hosts_.emplace_back();
    host.AddDevice();
    EXPECT_TRUE(host.stack.SetBACnetSCUuid(Hex(FakeScHost::Uuid(number))));
    AddScPort(host, FakeScHost::kScPort, network);
    host.callbacks.CallbackSCStartListening = [this, &host](std::string_view uri) {
      return listeners_.emplace(uri, End{&host, std::string(uri)}).first->second.host == &host;
    };
    host.callbacks.CallbackInitiateWebsocket = [this, &host](std::string_view uri) {
      return Dial({&host, std::string(uri)});
    };
    host.callbacks.CallbackSendMessageForPort = [this, &host](Octets frame, Octets connection, uint32_t port,
                                                              bool broadcast) {
      if (port == FakeHost::kIpPort) return CarryIp(host, frame, connection, broadcast);
      return Carry({&host, std::string(AsText(connection)), port}, frame);
    };
    return host;
  }

  static void AddScPort(FakeScHost& host, uint32_t port, uint16_t network) {
    const auto quality = network == kLocalNetwork ? NetworkNumberQuality::unknown : NetworkNumberQuality::configured;
    EXPECT_TRUE(host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, port, NetworkType::secureConnect,
                                                                 ProtocolLevel::bacnetApplication, network, quality));
  }

  void AddIpPort(FakeScHost& host, uint16_t network, std::string_view address) {
    host.AddIpPort(FakeHost::kIpPort, network, address);
    ipAddresses_[&host] = Hex(address);
  }

  void Listen(FakeScHost& hub, uint32_t port, const std::string& uri) {
    listeners_[uri] = {&hub, uri, port};
    EXPECT_TRUE(hub.stack.AddBACnetSCAcceptUri(FakeHost::kDevice, port, /*connectionRole=*/0, uri));
    EXPECT_TRUE(hub.stack.SetBACnetSCHubFunctionConfig(FakeHost::kDevice, port, true, 4));
    hub.Run();
  }

  FakeScHost& AddHub(uint16_t network = kLocalNetwork) {
    FakeScHost& hub = AddNode(100, network);
    Listen(hub, FakeScHost::kScPort, "wss://hub");
    return hub;
  }

  void JoinHub(FakeScHost& node, const std::string& uri = "wss://hub") {
    EXPECT_TRUE(node.stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, uri, ""));
    Settle();
    EXPECT_EQ(node.Link().GetHubConnector().GetHubConnectorState(), SCHubConnectorState::connectedToPrimary);
  }

  // Answers every frame that follows from it, after the URI of the listener that it went to or came from.
  std::vector<std::string> Send(FakeScHost& node, const std::string& connectionString, const std::string& npdu,
                                const std::string& header = "01 00 00 00") {
    BACnetNetworkParameters parameters;
    parameters.SetClientNetworkParameters(AsOctets(connectionString), DataLinkType::sc, false, kLocalNetwork, {});
    BACnetSCPacket packet;
    BACnetStackErrorContainer error;
    packet.Decode(Hex(header + npdu), error);
    traffic_.clear();
    EXPECT_TRUE(node.Link().ProcessOutgoingPacket(&node.Device(), parameters, packet));
    Settle();
    return traffic_;
  }

  void Settle() {
    for (FakeScHost& host : hosts_) host.Run();
    for (; !inFlight_.empty(); inFlight_.pop_front()) inFlight_.front()();
  }

  LogCapture log_;
  std::vector<std::string> traffic_;

 private:
  bool Dial(const End& client) {
    End server = listeners_.at(client.connection);
    server.connection += "|client=" + std::to_string(otherEnds_.size());
    otherEnds_[client] = server;
    otherEnds_[server] = client;
    inFlight_.push_back([client] {
      client.host->stack.SetBACnetSCWebSocketStatus(client.connection,
                                                    static_cast<uint8_t>(BACnetSCWebsocketStatus::connected), 0);
      client.host->Run();
    });
    return true;
  }

  size_t Carry(const End& sender, Octets frame) {
    traffic_.push_back(sender.connection.substr(0, sender.connection.find('|')) + " " + ToHex(frame));
    inFlight_.push_back([receiver = otherEnds_.at(sender), octets = std::vector(frame.begin(), frame.end())] {
      const std::string& source = receiver.connection;
      receiver.host->Receive({.octets = octets, .peer = {source.begin(), source.end()}, .port = receiver.port});
    });
    return frame.size();
  }

  size_t CarryIp(FakeScHost& sender, Octets frame, Octets destination, bool broadcast) {
    traffic_.push_back("ip " + ToHex(frame));
    for (const auto& [receiver, address] : ipAddresses_) {
      if (receiver == &sender || !(broadcast || std::ranges::equal(address, destination))) continue;
      const FakeHost::Frame received{.octets = {frame.begin(), frame.end()},
                                     .peer = ipAddresses_.at(&sender),
                                     .localEndpoint = broadcast ? Hex(FakeHost::kIpBroadcastAddress) : address};
      inFlight_.push_back([host = receiver, received] { host->Receive(received); });
    }
    return frame.size();
  }

  std::list<FakeScHost> hosts_;
  std::map<std::string, End> listeners_;
  std::map<FakeScHost*, std::vector<uint8_t>> ipAddresses_;
  std::map<End, End> otherEnds_;
  std::list<std::function<void()>> inFlight_;
};

}  // namespace QVRBACnetStack
