#pragma once

#include <string_view>

#include "stack/datalink/BACnetDataLink.h"
#include "stack/datalink/sc/AcceptRole.h"
#include "stack/datalink/sc/BACnetSCPacket.h"
#include "stack/datalink/sc/connector/BACnetSCHubConnector.h"
#include "stack/datalink/sc/direct/BACnetSCDirectConnectManager.h"
#include "stack/datalink/sc/hub/BACnetSCHubFunctionManager.h"
#include "stack/datalink/sc/port/TrackedNetworkPort.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetSCAddressResolutionACK;
struct SCRefusal;

// The BACnet Secure Connect data link (Annex AB). One link is one node, in all of its roles at once: hub connector,
// hub function and direct connections. The host owns the WebSockets, which go by these connection strings:
//
//   wss://host/path               one that this node initiated
//   wss://host/path|client=7      one that the host accepted on that accept URI
//   wss://host/path;0123456789AB  as a destination: the node with that VMAC, reached through that connection
//
// A configuration call that is refused logs why.
class BACnetDataLinkSC final : public BACnetDataLink {
 public:
  static constexpr size_t kMaxControlMessageLength = 1497;

  // How one role words the outcomes of DeliverNpdu.
  struct DeliveryTexts {
    const char* npduFailed;
    const char* replyNotSent;
    const char* npduConsumed = nullptr;  // by the network layer
  };

  void Reset() override;
  bool Loop() override;
  DataLinkType GetDataLinkType() const override { return DataLinkType::sc; }
  // It depends on a hub, and has no connection of any kind.
  bool IsPortDown() const override;

  // Configuration

  // Only once.
  bool SetUuid(Octets uuid);
  bool SyncBACnetSCUuidToDevice(uint32_t deviceInstance);
  bool AddHubFunctionAcceptUri(std::string_view uri);
  bool AddDirectConnectAcceptUri(std::string_view uri);
  // An accept URI that was added and that its Network Port could not show.
  void TakeBackAcceptUri(bool isHubFunction, std::string_view uri);
  // Listening starts in the next Loop.
  bool SetHubFunctionConfig(bool enable, uint16_t maxConnections);
  bool SetDirectConnectConfig(bool initiateEnable, bool acceptEnable);
  void SetCompatibilityFlags(uint8_t flags) { hubConnector_.SetCompatibilityFlags(flags); }
  // A change ends every connection, since each has announced the old value.
  void SetHelloCapabilities(uint8_t capabilities);
  // Makes this a further link of the node that `other` is.
  bool CopyConfigurationFrom(BACnetDataLinkSC& other);
  void TrackNetworkPort(uint32_t deviceInstance, uint32_t portInstance);
  // Shows the state of this link in that port now, and not only after the next Loop.
  bool SyncTrackedBACnetSCNetworkPort() { return port_.SyncTrackedBACnetSCNetworkPort(); }

  // The node and its roles

  bool IsUuidSet() const { return state_.uuidSet; }
  // Takes back the UUID that SetUuid took, for a call that then had to refuse, and puts back the VMAC from before it.
  void TakeBackUuid(const BACnetSCVmac& vmac, bool isDefaultVmac);
  const BACnetSCUuid& GetUuid() const { return state_.uuid; }
  const BACnetSCVmac& GetVmac() const { return hubConnector_.GetVmac(); }
  BACnetSCHubConnector& GetHubConnector() { return hubConnector_; }
  const BACnetSCHubConnector& GetHubConnector() const { return hubConnector_; }
  const BACnetSCHubFunctionManager& GetHubFunction() const { return hubFunction_; }
  BACnetSCDirectConnectManager& GetDirectConnectManager() { return directConnect_; }
  const BACnetSCDirectConnectManager& GetDirectConnectManager() const { return directConnect_; }
  const AcceptRole& GetHubFunctionRole() const { return state_.hubFunctionRole; }
  const AcceptRole& GetDirectConnectAcceptRole() const { return state_.directAcceptRole; }
  bool IsDirectConnectInitiateEnabled() const { return state_.initiateEnabled; }
  bool IsDirectConnectInitiateConfigured() const { return state_.initiateConfigured; }
  // The hub connector of this link, or of the node's other one.
  bool IsOwnHubConnectorAwaitingAccept() const;
  bool DidPortCommandsFail() const { return state_.portCommandsFailed; }

  // Connections

  // Whether a role that is in use would take a frame on it.
  bool ServesUri(std::string_view uri) const;
  // Whether a record of this link knows it.
  bool OwnsConnection(std::string_view connectionString) const;
  bool IsInitiatorConnection(std::string_view connectionString) const;
  // The host's report on a WebSocket. False when nothing here knows the connection.
  // Its lines are those of the host's report that it serves.
  bool ProcessWebsocketStatus(std::string_view connectionString, BACnetSCWebsocketStatus status, ErrorCode errorCode,
                              const LogSite& site = {});
  // Asks the host to, if it can.
  void CloseConnection(std::string_view connectionString) const;
  // What is enabled starts again in the next Loop.
  void StopAllConnections();

  // Status

  // Moves whenever the configuration of a role, a connection's state, a history or the failed-connection log changes,
  // and never for a frame that is only relayed.
  uint64_t GetStatusRevision() const { return statusRevision_ + hubConnector_.GetFailedConnectionLog().GetRevision(); }
  // The same less the failed-connection log, which a reset numbers from 0 again: this one only grows, through a reset
  // too, and moves with every peer that the hub function admits or loses.
  uint64_t GetConnectionRevision() const { return statusRevision_; }
  void NoteStatusChange() { ++statusRevision_; }
  // Tells the log and the host, unless the states are equal.
  template <class State>
  void EmitBACnetSCStateChange(SCStateMachine machine, State previous, State next, std::string_view uri = {}) {
    if (previous != next) ReportStateChange(machine, static_cast<uint8_t>(previous), static_cast<uint8_t>(next), uri);
  }
  // Both change the record of an initiated connection, and tell of it.
  void SetInitiatingPeerConnectionState(BACnetSCWebsocket& record, BACnetSCInitiatingPeerConnectionState state);
  void SetWebsocketStatus(BACnetSCWebsocket& record, BACnetSCWebsocketStatus status);
  // Both changes of a record that has just gone back to idle.
  void EmitConnectionCleared(const BACnetSCWebsocket& record, BACnetSCWebsocket::Connection previous,
                             std::string_view uri);
  // By the clock of the tracked device; unspecified when it cannot be told.
  BACnetDateTime GetLocalTime() const;
  BACnetDateTime ToLocalTime(uint64_t utcTime) const;

  // Receiving

  bool ProcessIncomingPacket(Octets frame, Octets source, Octets destination) override;
  // For a message from the node at the other end of a connection, or relayed by it.
  BACnetNetworkParameters MakeReceiveParameters(const BACnetSCBVLL& message, std::string_view connectionString,
                                                const BACnetSCVmac& peerVmac) const;
  // Hands an Encapsulated-NPDU for this node, decoded from `frame`, to the layers above, and sends their answer.
  // These steps serve the hub function, the hub connector and the direct connections alike, and so their lines report
  // under the caller's name.
  bool DeliverNpdu(BACnetSCPacket& packet, Octets frame, BACnetNetworkParameters& parameters,
                   uint8_t peerHelloCapabilities, const DeliveryTexts& texts, LogSite site = {});
  bool AnswerAddressResolution(const BACnetSCBVLL& request, std::string_view connectionString, LogSite site = {});
  bool AnswerAdvertisementSolicitation(const BACnetSCBVLL& request, std::string_view connectionString,
                                       LogSite site = {});
  // These fill the payload. The last adds the direct-connect accept URIs that keep the message within `limit` octets.
  // Memory that runs out is the caller's to tell of: the first sets `isOutOfMemory`, the last answers false.
  bool DescribeThisNode(BACnetSCConnectMessage& message, bool& isOutOfMemory) const;
  bool DescribeThisNode(BACnetSCAdvertisement& message) const;
  bool DescribeThisNode(BACnetSCAddressResolutionACK& message, size_t limit, LogSite site = {}) const;

  // Sending

  bool ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                             BACnetPacket& packet) override;
  // A peer that asked to leave may close its end at once, and the host then refuses what is sent to it: that is no
  // failure, and no line tells of it.
  enum class Delivery : uint8_t { expected, peerMayHaveLeft };
  bool SendControlMessage(BACnetSCBVLL& message, uint16_t messageId, std::string_view connectionString,
                          Delivery delivery = Delivery::expected);
  uint16_t NextMessageId() { return state_.messageIds.Next(); }
  // Encodes the retry of a request that first went over a direct connection which is gone, for the hub to relay.
  // Answers its length, or 0 when the retry keeps its route.
  size_t RerouteRetryThroughHub(std::string_view firstConnection, std::string_view hubUri, Octets destinationVmac,
                                Octets frame, MutableOctets output) const;

  // Splits "uri;vmac" into the connection string and the VMAC; leaves any other form alone.
  static void ExtractVMACFromConnectionString(BACnetNetworkParameters& parameters);
  // Concerns I-Am-Router-To-Network and Network-Number-Is.
  static void AddressNetworkLayerReplyAsLocalBroadcast(BACnetNetworkParameters& parameters, const BACnetPacket& reply);
  // Logs a refusal, naming the connection as `description`.
  static bool FitsAdvertisedMaximums(SCMaximumLengths maximums, size_t bvlcLength, size_t npduLength,
                                     const char* description);
  // 0 for any other message.
  static size_t EncapsulatedNpduLength(const BACnetSCBVLL& message, size_t frameLength);

 private:
  struct State {
    BACnetSCUuid uuid{};
    bool uuidSet = false;
    AcceptRole hubFunctionRole;
    AcceptRole directAcceptRole;
    bool initiateEnabled = false;
    bool initiateConfigured = false;
    MessageIdCounter messageIds;
    const char* blockingMessage = nullptr;  // why Loop cannot run
    bool portCommandsFailed = false;
    const BACnetDataLinkSC* sibling = nullptr;
  };

  struct Snapshot {
    bool blocked;
    bool hubFunctionListening;
    bool directConnectListening;
    size_t peerCount;
    BACnetSCDirectConnectManager::Snapshot directConnect;

    bool operator==(const Snapshot&) const = default;
  };

  Snapshot TakeSnapshot() const;
  bool HasRoleToPlay() const;
  const char* FindBlockingMessage() const;
  bool IsOutOfService() const;
  bool RunRoles(uint64_t now);
  AcceptRole::Host GetListeningHost() const { return {*callbacks_, hubConnector_.GetWebSocketReconnectTimeout()}; }
  void StopHubFunction();
  void StopAcceptingDirectConnections();
  void StoreWebsocketStatus(BACnetSCWebsocket& record, BACnetSCWebsocketStatus status, ErrorCode errorCode,
                            const LogSite& site);
  void ReportStateChange(SCStateMachine machine, uint8_t previous, uint8_t next, std::string_view uri);

  bool DeliverApdu(BACnetSCPacket& packet, BACnetNetworkParameters& parameters, BACnetSCPacket& answer);
  bool RefuseDataOption(const BACnetSCBVLL& message, const SCRefusal& refusal,
                        const BACnetNetworkParameters& parameters, LogSite site);
  bool SendRejectMessageToNetwork(BACnetNetworkParameters& parameters, BACnetSCPacket& answer, LogSite site);

  void ResolveBareVmac(BACnetNetworkParameters& parameters) const;
  std::string_view FindWayToAllNodes() const;
  bool RouteBroadcastToHubConnector(BACnetNetworkParameters& parameters) const;
  bool SendUnicast(const BACnetNetworkParameters& parameters, BACnetDBDevice* device, BACnetPacket& packet);
  // A confirmed request that was moved onto a direct connection is filed there; its retries fall back on `asGiven`.
  bool SendPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device, BACnetPacket& packet,
                  const BACnetNetworkParameters& asGiven);
  bool SendSCPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device, BACnetSCPacket& packet,
                    const BACnetNetworkParameters& asGiven);

  State state_;
  uint64_t statusRevision_ = 0;
  BACnetSCHubConnector hubConnector_{*this};
  BACnetSCHubFunctionManager hubFunction_{*this};
  BACnetSCDirectConnectManager directConnect_{*this};
  TrackedNetworkPort port_{*this};
};

}  // namespace QVRBACnetStack
