// BACnet/SC's status values, an Advertisement and a node's settings with each allocation failing in turn: each setter,
// given a value that it takes and one that it refuses, leaves the value as it does with every allocation succeeding.
// Each call runs while the log holds its lines, as a decoding that may be tried another way holds them, so that the
// line of a refusal or a clamp asks for memory; with that memory failing the line is written at once and the answer
// stays the same. A node's and a hub function's senders and length checks refuse the same way: nothing goes out, and
// the refusal's line is its own.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/Transmission.h"
#include "stack/datalink/sc/connector/BACnetSCNodeSettings.h"
#include "stack/datalink/sc/messages/BACnetSCHeaderOption.h"
#include "stack/datalink/sc/messages/NodeMessages.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/log/LogTrace.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/NotedLines.h"
#include "stack/oom/ScInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "support/FakeScHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class SecureConnectDoorsSweep : public OutOfMemory {};

// The call's answer, under a hold of its own, whose memory the call's line is the first to ask for.
template <class Call>
bool Held(const Call& call) {
  const HeldLogLines held;
  return call();
}

// A value taken through its steps: what each step answered, and what the value then encodes, must be what they are
// with every allocation succeeding.
template <class Value>
Operation Stepping(std::string name, std::vector<std::function<bool(Value&)>> steps) {
  const auto whole = std::make_shared<std::optional<std::string>>();
  return {std::move(name), [steps, whole] {
            auto value = std::make_shared<Value>();
            auto answers = std::make_shared<std::string>();
            return Trial{[value, steps, answers] {
                           for (const auto& step : steps) {
                             const bool isDone = Held([&] { return step(*value); });
                             const FailingAllocator::Pause pause;
                             *answers += isDone ? '1' : '0';
                           }
                         },
                         [value, answers, whole]() -> std::string {
                           std::string now = *answers;
                           // A message has no valid flag of its own: what it encodes tells it.
                           if constexpr (requires { value->IsValid(); })
                             now += value->IsValid() ? " valid" : " invalid";
                           now += " " + ToHex(EncodingOf(*value));
                           if (!whole->has_value()) *whole = now;
                           return now == **whole ? std::string() : "left " + now + " where it leaves " + **whole;
                         }};
          }};
}

const BACnetDateTime kNoon(1767268800, 0);

// The steps that the three connection statuses share, in their own order.
template <class Status>
std::vector<std::function<bool(Status&)>> StatusSteps(std::function<bool(Status&, SCConnectionState)> setState) {
  return {
      [setState](Status& status) { return setState(status, SCConnectionState::connected); },
      [](Status& status) { return status.SetConnectTimestamp(kNoon); },
      // Refused: no date and time.
      [](Status& status) { return status.SetConnectTimestamp(BACnetDateTime()); },
      [](Status& status) { return status.SetConnectTimestamp(BACnetSCConnectionStatus::GetUnspecifiedDateTime()); },
      [](Status& status) { return status.SetDisconnectTimestamp(BACnetDateTime()); },
      [](Status& status) { return status.SetDisconnectTimestamp(kNoon); },
      // Refused: no such state.
      [setState](Status& status) { return setState(status, SCConnectionState{9}); },
      [setState](Status& status) { return setState(status, SCConnectionState::failedToConnect); },
      [](Status& status) { return status.SetError(ErrorClass::communication, ErrorCode::nodeDuplicateVmac); },
      [](Status& status) {
        status.Reset();
        return true;
      },
  };
}

TEST_F(SecureConnectDoorsSweep, StatusValuesAndSettings) {
  Sweep([] {
    std::vector<Operation> operations = {
        Stepping<BACnetSCHubConnection>(
            "the setters of a BACnetSCHubConnection",
            StatusSteps<BACnetSCHubConnection>([](BACnetSCHubConnection& status, SCConnectionState state) {
              return status.SetConnectionState(state);
            })),
        Stepping<BACnetSCDirectConnection>(
            "the setters of a BACnetSCDirectConnection",
            StatusSteps<BACnetSCDirectConnection>([](BACnetSCDirectConnection& status, SCConnectionState state) {
              return status.SetConnectionState(state);
            })),
    };
    std::vector<std::function<bool(BACnetSCHubFunctionConnection&)>> hubFunction =
        StatusSteps<BACnetSCHubFunctionConnection>([](BACnetSCHubFunctionConnection& status, SCConnectionState state) {
          return status.SetConnectionState(state);
        });
    hubFunction.push_back([](BACnetSCHubFunctionConnection& status) {
      status.SetAsValid();
      return true;
    });
    operations.push_back(Stepping("the setters of a BACnetSCHubFunctionConnection", hubFunction));
    operations.push_back(Stepping<BACnetSCFailedConnectionRequest>(
        "the setters of a BACnetSCFailedConnectionRequest",
        {[](BACnetSCFailedConnectionRequest& request) { return request.SetTimestamp(kNoon); },
         [](BACnetSCFailedConnectionRequest& request) { return request.SetTimestamp(BACnetDateTime()); },
         [](BACnetSCFailedConnectionRequest& request) {
           return request.SetError(ErrorClass::communication, ErrorCode::tcpConnectTimeout);
         },
         [](BACnetSCFailedConnectionRequest& request) { return request.GetTypeName().empty(); },
         [](BACnetSCFailedConnectionRequest& request) {
           request.Reset();
           return true;
         }}));
    // An Advertisement's fields and VMACs, taken and refused, and its encoding into a buffer too small for it; an
    // option and a frame length that a frame on its way out is refused for.
    const std::vector<uint8_t> shortVmac = {1, 2, 3};
    operations.push_back(Stepping<BACnetSCAdvertisement>(
        "the setters of an Advertisement",
        {[](BACnetSCAdvertisement& message) {
           return message.SetAll(SCHubConnectorState::connectedToPrimary, true, {.bvlc = 1600, .npdu = 1497});
         },
         [](BACnetSCAdvertisement& message) { return message.SetHubConnectionStatus(SCHubConnectorState{9}); },
         [](BACnetSCAdvertisement& message) { return message.SetAcceptDirectConnections(2); },
         [](BACnetSCAdvertisement& message) { return message.SetAll(SCHubConnectorState{9}, false, {}); },
         [](BACnetSCAdvertisement& message) { return message.SetMaximumBVLCLength(1); },
         [](BACnetSCAdvertisement& message) { return message.SetMaximumNPDULength(1); },
         [shortVmac](BACnetSCAdvertisement& message) { return message.SetOriginatingVirtualAddress(shortVmac); },
         [shortVmac](BACnetSCAdvertisement& message) { return message.SetDestinationVirtualAddress(shortVmac); },
         [](BACnetSCAdvertisement& message) {
           std::array<uint8_t, 2> buffer{};
           BACnetStackErrorContainer error;
           return message.Encode(buffer, error) != 0;
         },
         // What a frame meets on its way out: a header option given no buffer, a frame beyond a peer's maximums.
         [](BACnetSCAdvertisement&) {
           return BACnetSCHeaderOption(BACnetSCHeaderOption::kHelloType).Encode(MutableOctets()) != 0;
         },
         [](BACnetSCAdvertisement&) {
           return BACnetDataLinkSC::FitsAdvertisedMaximums({.bvlc = 1600, .npdu = 1497}, 1601, 0, "a peer");
         }}));
    // Each timer and limit of a node's settings, within its bounds and beyond them.
    operations.push_back({"the setters of a node's settings", [] {
                            auto settings = std::make_shared<BACnetSCNodeSettings>();
                            auto answers = std::make_shared<std::string>();
                            return Trial{[settings, answers] {
                                           BACnetSCNodeSettings& set = *settings;
                                           const bool done[] = {
                                               Held([&] { return set.SetConnectTimeout(5); }),
                                               Held([&] { return set.SetConnectTimeout(301); }),
                                               Held([&] { return set.SetDisconnectTimeout(300); }),
                                               Held([&] { return set.SetDisconnectTimeout(4); }),
                                               Held([&] { return set.SetHeartbeatTimeout(3); }),
                                               Held([&] { return set.SetHeartbeatTimeout(301); }),
                                               Held([&] { return set.SetWebSocketConnectTimeout(60); }),
                                               Held([&] { return set.SetWebSocketConnectTimeout(2); }),
                                               Held([&] { return set.SetWebSocketReconnectTimeout(2); }),
                                               Held([&] { return set.SetWebSocketReconnectTimeout(301); }),
                                               Held([&] { return set.SetMaximumReconnectTimeout(600); }),
                                               Held([&] { return set.SetMaximumReconnectTimeout(1); }),
                                               Held([&] { return set.SetMaximumBVLCLength(1599); }),
                                               Held([&] { return set.SetMaximumBVLCLength(70000); }),
                                               Held([&] { return set.SetMaximumNPDULength(1400); }),
                                               Held([&] { return set.SetMaximumNPDULength(6500); }),
                                           };
                                           const FailingAllocator::Pause pause;
                                           for (const bool isDone : done) *answers += isDone ? '1' : '0';
                                         },
                                         [settings, answers]() -> std::string {
                                           const BACnetSCNodeSettings& set = *settings;
                                           const std::string left =
                                               *answers + " " + std::to_string(set.GetConnectTimeout()) + " " +
                                               std::to_string(set.GetDisconnectTimeout()) + " " +
                                               std::to_string(set.GetHeartbeatTimeout()) + " " +
                                               std::to_string(set.GetWebSocketConnectTimeout()) + " " +
                                               std::to_string(set.GetWebSocketReconnectTimeout()) + " " +
                                               std::to_string(set.GetMaximumReconnectTimeout()) + " " +
                                               std::to_string(set.GetMaximumLengths().bvlc) + " " +
                                               std::to_string(set.GetMaximumLengths().npdu);
                                           // Refused beyond its bounds, clamped above what a frame may hold.
                                           const std::string expected =
                                               "1010101010100101 5 300 3 60 2 600 " +
                                               std::to_string(BACnetSCNodeSettings::kReceivableLengths.bvlc) + " " +
                                               std::to_string(BACnetSCNodeSettings::kReceivableLengths.npdu);
                                           return left == expected ? std::string() : "left " + left;
                                         }};
                          }});
    return operations;
  });
}

// A refusal of a sender or a length check: what it answers, and the line that it writes, which begins with `text`
// under `method`, the one that the reporter table gives the text.
struct Refusal {
  std::string name;
  std::function<std::shared_ptr<FakeScHost>()> make;
  std::function<bool(FakeScHost&)> call;
  bool answer;
  std::string method;
  std::string text;
};

Operation Refusing(const Refusal& refusal) {
  return {refusal.name, [refusal] {
            auto host = refusal.make();
            host->TakeEvents();
            auto answer = std::make_shared<std::optional<bool>>();
            return Trial{[host, refusal, answer] {
                           NotedLines::lines.clear();
                           NotedLines::isNoting = true;
                           const bool isDone = Held([&] { return refusal.call(*host); });
                           NotedLines::isNoting = false;
                           *answer = isDone;
                         },
                         [host, refusal, answer]() -> std::string {
                           if (*answer != refusal.answer) return "answered " + std::to_string(answer->value_or(2));
                           if (const std::string sent = host->TakeEvents(); !sent.empty()) return "sent " + sent;
                           const std::string wanted = "QVRBACnetStack::" + refusal.method + '\t' + refusal.text;
                           for (const std::string& line : NotedLines::lines) {
                             if (line.starts_with(wanted)) return {};
                           }
                           std::string written;
                           for (const std::string& line : NotedLines::lines) written += " [" + line + "]";
                           return "wrote" + written + " where it writes [" + wanted + "...]";
                         }};
          }};
}

// Client 1 and 2 have joined the hub function.
std::shared_ptr<FakeScHost> AHubOfTwo() {
  auto host = std::make_shared<FakeScHost>();
  host->StartHub();
  host->Join(1);
  host->Join(2);
  return host;
}

std::shared_ptr<FakeScHost> WithNoSendCallback(std::shared_ptr<FakeScHost> host) {
  host->callbacks.CallbackSendMessageForPort = nullptr;
  return host;
}

std::shared_ptr<FakeScHost> WithBrokenSockets(std::shared_ptr<FakeScHost> host, std::vector<std::string> sockets) {
  host->brokenSockets.insert(sockets.begin(), sockets.end());
  return host;
}

// An Encapsulated-NPDU whose NPDU is a proprietary network message of `data` octets, addressed to `destination`.
std::string EncapsulatedOf(size_t data, const std::string& destination = "") {
  std::string frame = destination.empty() ? "01 00 00 01" : "01 04 00 01 " + destination;
  frame += " 01 80 80 00 07";
  for (size_t octet = 0; octet < data; ++octet) frame += " AA";
  return frame;
}

// The packet encoded and sent over `connection` as the data link sends one of this node's.
std::function<bool(FakeScHost&)> Transmitting(const std::string& connection, const std::string& frame) {
  return [connection, frame](FakeScHost& host) {
    BACnetSCPacket packet;
    BACnetNetworkParameters parameters;
    {
      const FailingAllocator::Pause pause;
      const std::vector<uint8_t> octets = Hex(frame);
      BACnetStackErrorContainer error;
      if (packet.Decode(octets, error) == 0 || !parameters.SetConnectionString(AsOctets(connection))) return true;
    }
    Transmission transmission(host.Link(), parameters, packet);
    return transmission.Encode() && transmission.FitsReceivers() && transmission.Send();
  };
}

std::function<bool(FakeScHost&)> AnsweringASolicitation(const std::string& connection) {
  return [connection](FakeScHost& host) {
    std::unique_ptr<BACnetSCBVLL> request;
    {
      const FailingAllocator::Pause pause;
      request = BACnetSCBVLL::BvllFactory(BvlcFunction::advertisementSolicitation);
    }
    return host.Link().AnswerAdvertisementSolicitation(*request, connection);
  };
}

TEST_F(SecureConnectDoorsSweep, SendersAndLengthChecks) {
  const std::string npduBeyond = "Not sending an NPDU";
  const std::vector<Refusal> refusals = {
      {"an Advertisement-Solicitation answered on no connection", JoinedToAHub, AnsweringASolicitation(""), false,
       "BACnetSCHubFunctionManager::SendControlMessage", "ConnectionString does not exist"},
      {"an Advertisement-Solicitation answered with no send callback",
       [] { return WithNoSendCallback(JoinedToAHub()); }, AnsweringASolicitation(kPrimary), false,
       "BACnetSCHubFunctionManager::SendControlMessage", "CallbackSendMessageForPort does not exist"},
      {"a control message that the host refuses", [] { return WithBrokenSockets(JoinedToAHub(), {kPrimary}); },
       [](FakeScHost& host) {
         std::unique_ptr<BACnetSCBVLL> heartbeat;
         {
           const FailingAllocator::Pause pause;
           heartbeat = BACnetSCBVLL::BvllFactory(BvlcFunction::heartbeatRequest);
         }
         return host.Link().SendControlMessage(*heartbeat, 7, kPrimary);
       },
       false, "BACnetSCHubFunctionManager::SendControlMessage", "Failed to send the hub function control message"},
      {"no hub URI", JoinedToAHub, [](FakeScHost& host) { return host.Link().GetHubConnector().IsConnectedToUri(""); },
       false, "BACnetSCHubConnector::IsConnectedToUri", "WebsocketUri does not exist"},
      // The hub accepted the node with at most 6,144 octets of BVLC and 1,497 of NPDU.
      {"a BVLC length beyond the connected hub's", JoinedToAHub,
       [](FakeScHost& host) { return host.Link().GetHubConnector().FitsConnectedHubMaximums(6145, 0); }, false,
       "BACnetDataLinkSC::FitsAdvertisedMaximums", "Not sending a BVLC message"},
      {"an NPDU length beyond the connected hub's", JoinedToAHub,
       [](FakeScHost& host) { return host.Link().GetHubConnector().FitsConnectedHubMaximums(1600, 1498); }, false,
       "BACnetDataLinkSC::FitsAdvertisedMaximums", npduBeyond},
      {"a frame beyond the connected hub's maximums", JoinedToAHub, Transmitting(kPrimary, EncapsulatedOf(1500)), false,
       "BACnetDataLinkSC::FitsAdvertisedMaximums", npduBeyond},
      {"a frame that the host refuses on the hub connection",
       [] { return WithBrokenSockets(JoinedToAHub(), {kPrimary}); }, Transmitting(kPrimary, EncapsulatedOf(8)), false,
       "BACnetDataLinkSC::SendOutgoingPacket", "Error occurred while sending the encoded packet"},
      // The hub function's peers joined with the same maximums.
      {"a length beyond a hub function peer's", AHubOfTwo,
       [](FakeScHost& host) {
         return BACnetSCHubFunctionManager::FitsPeer(*host.Link().GetHubFunction().GetPeers().begin(), 100, 1498);
       },
       false, "BACnetDataLinkSC::FitsAdvertisedMaximums", npduBeyond},
      {"a frame relayed with no send callback", [] { return WithNoSendCallback(AHubOfTwo()); },
       [](FakeScHost& host) {
         std::vector<uint8_t> frame;
         {
           const FailingAllocator::Pause pause;
           frame = Hex("0A 00 00 07");
         }
         return host.Link().GetHubFunction().SendForwardedPacket(frame,
                                                                 *host.Link().GetHubFunction().GetPeers().begin());
       },
       false, "BACnetSCHubFunctionManager::SendForwardedPacket", "CallbackSendMessageForPort does not exist"},
      // A broadcast goes on without the peers that it cannot reach.
      {"the hub function's own broadcast beyond its peers' maximums", AHubOfTwo,
       Transmitting(FakeScHost::kAcceptUri, EncapsulatedOf(1500, "FF FF FF FF FF FF")), true,
       "BACnetDataLinkSC::FitsAdvertisedMaximums", npduBeyond},
      {"the hub function's own broadcast that the host refuses",
       [] {
         return WithBrokenSockets(AHubOfTwo(), {FakeScHost::Connection(1), FakeScHost::Connection(2)});
       },
       Transmitting(FakeScHost::kAcceptUri, EncapsulatedOf(8, "FF FF FF FF FF FF")), true,
       "BACnetDataLinkSC::SendOutgoingPacket", "Failed to relay the locally-originated hub function broadcast"},
      {"the hub function's own frame for a peer that the host refuses",
       [] { return WithBrokenSockets(AHubOfTwo(), {FakeScHost::Connection(2)}); },
       Transmitting(FakeScHost::kAcceptUri, EncapsulatedOf(8, FakeScHost::Vmac(2))), false,
       "BACnetDataLinkSC::SendOutgoingPacket", "Failed to relay the locally-originated hub function packet"},
  };
  NotedLines::passedOn = SetLogTraceHook(&NotedLines::Note);
  Sweep([&] {
    std::vector<Operation> operations;
    for (const Refusal& refusal : refusals) operations.push_back(Refusing(refusal));
    return operations;
  });
  SetLogTraceHook(NotedLines::passedOn);
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
