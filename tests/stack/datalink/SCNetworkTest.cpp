// Whole stacks that talk to each other.

#include <gmock/gmock.h>

#include <list>

#include "support/FakeScHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

const std::string kRead = "01 04 00 05 09 0C 0C 02 3F FF FF 19 4F";

class SCNetwork : public testing::Test {
 protected:
  // One end of a WebSocket.
  struct End {
    FakeScHost* host;
    std::string connection;

    auto operator<=>(const End&) const = default;
  };

  FakeScHost& AddNode(unsigned number) {
    FakeScHost& host = hosts_.emplace_back();
    host.AddDevice();
    EXPECT_TRUE(host.stack.SetBACnetSCUuid(Hex(FakeScHost::Uuid(number))));
    EXPECT_TRUE(host.stack.AddNetworkPortObjectWithNetworkNumber(
        FakeHost::kDevice, FakeScHost::kScPort, NetworkType::secureConnect, ProtocolLevel::bacnetApplication,
        kLocalNetwork, NetworkNumberQuality::unknown));
    host.callbacks.CallbackSCStartListening = [this, &host](std::string_view uri) {
      return listeners_.emplace(uri, &host).second;
    };
    host.callbacks.CallbackInitiateWebsocket = [this, &host](std::string_view uri) {
      return Dial({&host, std::string(uri)});
    };
    host.callbacks.CallbackSendMessageForPort = [this, &host](Octets frame, Octets connection, uint32_t, bool) {
      return Carry({&host, std::string(AsText(connection))}, frame);
    };
    return host;
  }

  FakeScHost& AddHub() {
    FakeScHost& hub = AddNode(100);
    EXPECT_TRUE(hub.Link().AddHubFunctionAcceptUri("wss://hub") && hub.Link().SetHubFunctionConfig(true, 4));
    hub.Run();
    return hub;
  }

  void JoinHub(FakeScHost& node) {
    EXPECT_TRUE(node.stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, "wss://hub", ""));
    Settle();
    EXPECT_EQ(node.Link().GetHubConnector().GetHubConnectorState(), SCHubConnectorState::connectedToPrimary);
  }

  // Answers every frame that follows from it, after the URI of the listener that it went to or came from.
  std::vector<std::string> Send(FakeScHost& node, const std::string& connectionString, const std::string& npdu) {
    BACnetNetworkParameters parameters;
    parameters.SetClientNetworkParameters(AsOctets(connectionString), DataLinkType::sc, false, kLocalNetwork, {});
    BACnetSCPacket packet;
    BACnetStackErrorContainer error;
    packet.Decode(Hex("01 00 00 00" + npdu), error);
    traffic_.clear();
    EXPECT_TRUE(node.Link().ProcessOutgoingPacket(&node.Device(), parameters, packet));
    Settle();
    return traffic_;
  }

  std::vector<std::string> traffic_;

 private:
  bool Dial(const End& client) {
    const End server{listeners_.at(client.connection),
                     client.connection + "|client=" + std::to_string(otherEnds_.size())};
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
      receiver.host->Receive({.octets = octets, .peer = {source.begin(), source.end()}, .port = FakeScHost::kScPort});
    });
    return frame.size();
  }

  void Settle() {
    for (FakeScHost& host : hosts_) host.Run();
    for (; !inFlight_.empty(); inFlight_.pop_front()) inFlight_.front()();
  }

  LogCapture log_;
  std::list<FakeScHost> hosts_;
  std::map<std::string, FakeScHost*> listeners_;
  std::map<End, End> otherEnds_;
  std::list<std::function<void()>> inFlight_;
};

TEST_F(SCNetwork, UnicastsMoveFromTheHubToADirectConnection) {
  AddHub();
  FakeScHost& client = AddNode(1);
  FakeScHost& server = AddNode(2);
  ASSERT_TRUE(client.Link().SetDirectConnectConfig(true, false));
  ASSERT_TRUE(server.Link().AddDirectConnectAcceptUri("wss://two") &&
              server.Link().SetDirectConnectConfig(false, true));
  JoinHub(client);
  JoinHub(server);

  const auto frame = [](const std::string& start) { return StartsWith("wss://" + start); };
  const std::string destination = "wss://hub;020000000002";
  EXPECT_THAT(Send(client, destination, kRead),
              ElementsAre(frame("hub 01 04"), frame("hub 02 04"), frame("hub 01 08"), frame("hub 02 08"),
                          frame("hub 01 04"), frame("hub 03 04"), frame("hub 01 08"), frame("hub 03 08")));
  EXPECT_THAT(Send(client, destination, kRead),
              testing::IsSupersetOf({frame("hub 01 08"), frame("two 06"), frame("two 07")}));
  EXPECT_THAT(Send(client, destination, kRead),
              ElementsAre("wss://two 01 00 00 03 " + kRead, frame("two 01 00 00 03 01 00 30 09")));

  traffic_.clear();
  client.Advance(20);
  EXPECT_THAT(traffic_, testing::IsEmpty()) << "the answer has ended the request, so there is no retry";
}

TEST_F(SCNetwork, AHubThatJoinsItselfHearsEachMessageOnce) {
  FakeScHost& hub = AddHub();
  FakeScHost& node = AddNode(1);
  JoinHub(hub);
  JoinHub(node);
  const auto answers = [](const std::string& apdu) {
    return testing::Contains(testing::AllOf(testing::ContainsRegex("hub 01 0[8C]"), testing::HasSubstr(apdu))).Times(1);
  };
  EXPECT_THAT(Send(node, "wss://hub;020000000064", kRead), answers("01 00 30 09"));
  EXPECT_THAT(Send(node, "wss://hub;FFFFFFFFFFFF", "01 00 10 08"), answers("10 00 C4"));
}

}  // namespace
}  // namespace QVRBACnetStack
