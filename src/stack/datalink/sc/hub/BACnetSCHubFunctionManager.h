#pragma once

#include "stack/datalink/sc/ConnectWaitTable.h"
#include "stack/datalink/sc/hub/PeerTable.h"
#include "stack/datalink/sc/messages/NodeMessages.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;
class BACnetSCPacket;
struct SCRefusal;

// The hub function (Annex AB.5.3): it admits the nodes that connect, relays their messages to each other, and answers
// or delivers those that are for this node.
//
// A connection waits from its first frame until its Connect-Request is accepted, and is a peer's from then until it
// disconnects, closes or is replaced by a new connection of the same node.
class BACnetSCHubFunctionManager {
 public:
  using Peer = BACnetSCHubFunctionPeer;

  explicit BACnetSCHubFunctionManager(BACnetDataLinkSC& link) : link_(&link) {}

  void Reset() { *this = BACnetSCHubFunctionManager(*link_); }
  void SetMaximumPeers(uint16_t count) { maximumPeers_ = count; }
  uint16_t GetMaximumPeers() const { return maximumPeers_; }
  const PeerTable& GetPeers() const { return peers_; }
  const SCConnectionHistory& GetHistory() const { return history_; }
  // Encapsulated-NPDUs that went from one peer to another without being decoded here.
  uint64_t CountFramesRelayedInTransit() const { return framesRelayedInTransit_; }

  // True also when the frame was refused or dropped by rule.
  bool ProcessIncomingPacket(Octets frame, std::string_view connectionString);
  // False for a connection that is not the hub function's.
  bool ProcessWebsocketStatus(std::string_view connectionString, BACnetSCWebsocketStatus status, ErrorCode errorCode);
  // True when it closed a connection.
  bool ExpireConnectWaitTimers(uint64_t now);
  // Sends every peer a Disconnect-Request, and closes every connection.
  void DropAllPeers();

  static bool FitsPeer(const Peer& peer, size_t bvlcLength, size_t npduLength);
  bool SendForwardedPacket(Octets frame, const Peer& peer) const;
  // To every peer but the one on `exceptConnection`, and this node's own hub connector. Its lines are those of the
  // data link's send that it serves.
  void SendOwnBroadcast(Octets frame, size_t npduLength, std::string_view exceptConnection,
                        const LogSite& site = {}) const;

 private:
  // A frame as it came. Its header is whole.
  struct Received {
    Octets frame;
    const BvlcHeader& header;
    std::string_view connectionString;
    Peer* sender;  // null until the connection is admitted

    bool IsOriginForged() const { return header.originatingVmac && header.originatingVmac != sender->vmac; }
    size_t GetNpduLength() const {
      return header.function == BvlcFunction::encapsulatedNpdu ? frame.size() - *header.length : 0;
    }
  };

  enum class Admission { admitted, tableFull, duplicate, alreadyAdmitted };

  // Receiving
  bool DecodeAndProcess(Octets frame, const std::optional<BvlcHeader>& header, std::string_view connectionString,
                        Peer* sender);
  bool RefuseUndecodable(Octets frame, const std::optional<BvlcHeader>& header, std::string_view connectionString,
                         const Peer* sender, const BACnetStackErrorContainer& error);
  // A NAK for the message; one that refuses a connection its admission closes it after the NAK.
  bool SendNak(const Received& received, const BACnetSCBVLL& message, const SCRefusal& refusal);
  // Nothing for a sound header; else the result of refusing it.
  std::optional<bool> RefuseBadHeader(const Received& received, const BACnetSCBVLL& message, size_t decodedLength);
  bool ProcessMessage(const Received& received, BACnetSCPacket& packet, bool mayProcessLocally);
  bool ProcessEncapsulatedNpdu(const Received& received, BACnetSCPacket& packet, bool mayProcessLocally);
  bool ProcessNodeMessage(const Received& received, const BACnetSCBVLL& message, bool mayProcessLocally);
  bool ProcessDisconnectRequest(const Received& received);

  // Relaying
  const Peer* FindOwnHubConnector() const;
  bool IsUnicastForAnotherNode(const BvlcHeader& header) const;
  bool IsNpduInTransit(const BvlcHeader& header) const;
  bool RelayNpduInTransit(const Received& received);
  static bool IsNpduFromItsSender(const Received& received);
  bool RelayNpdu(const Received& received) const;
  bool ForwardBvlcForAnotherNode(const Received& received) const;
  bool RelayEncapsulatedPacket(const Received& received) const;
  bool RelayUnicast(const Received& received) const;
  bool RelayBroadcast(const Received& received) const;

  // Admitting and removing peers
  void TrackConnectionAwaitingRequest(std::string_view connectionString);
  bool ProcessConnectRequest(const BACnetSCConnectRequest& request, std::string_view connectionString);
  Admission UpsertPeer(std::string_view connectionString, const SCNodeDescription& node);
  bool ClashesWithThisNode(const SCNodeDescription& node) const;
  // The details are kept as they are until memory for the NAK and the record is asked for, which may run out.
  bool RefuseConnection(const BACnetSCConnectRequest& request, std::string_view connectionString, ErrorClass errorClass,
                        ErrorCode errorCode, const char* details);
  static bool IsRefusedAdmission(BvlcFunction function, const Peer* sender);
  // Ends the connect wait, and the connection.
  void CloseUnadmitted(std::string_view connectionString);
  void RemovePeer(std::string_view connectionString, std::optional<SCConnectionError> error = {});
  void SendDisconnectRequestBeforeClosing(std::string_view connectionString);

  BACnetDataLinkSC* link_;
  uint16_t maximumPeers_ = 0;
  PeerTable peers_;
  ConnectWaitTable connectWaits_;
  SCConnectionHistory history_;
  uint64_t framesRelayedInTransit_ = 0;
};

}  // namespace QVRBACnetStack
