#pragma once

#include <optional>
#include <string_view>

#include "stack/log/BACnetStackLog.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

class BACnetAddress;
class BACnetDBDevice;
class LocalNetworkPorts;

// The addressing record of one message: who sent it, and where its answer goes. It travels beside every packet. An
// answer is sent with the record of its request; a request of our own gets a fresh one (SetClientNetworkParameters).
// An address that is not set reads as empty.
class BACnetNetworkParameters {
 public:
  // The max-APDU or max-segments code while no confirmed request has given one.
  static constexpr uint8_t kNoCode = 0xFF;

  void Reset() { *this = {}; }

  // The data link

  // Refuses an empty string.
  bool SetConnectionString(Octets connectionString);
  void ClearConnectionString();
  Octets GetConnectionString() const { return connectionString_.Get(); }
  void SetDataLinkType(DataLinkType type) { dataLinkType_ = type; }
  DataLinkType GetDataLinkType() const { return dataLinkType_; }
  void SetBroadcast(bool broadcast) { broadcast_ = broadcast; }
  bool GetBroadcastFlag() const { return broadcast_; }
  // A local, remote or global broadcast.
  bool IsBroadcast() const {
    return broadcast_ || (destinationNetwork_ != kLocalNetwork && destinationAddress_.empty());
  }

  // The port that received the message, and the one chosen to send it.
  void SetNetworkPortInstance(uint32_t instance) { networkPortInstance_ = instance; }
  uint32_t GetNetworkPortInstance() const { return networkPortInstance_; }
  bool HasNetworkPortInstance() const { return networkPortInstance_ != BACNET_NETWORK_PORT_DEFAULT; }
  uint32_t GetOutgoingNetworkPortInstance() const { return outgoingNetworkPortInstance_; }
  void SetRouterPortId(uint8_t portId) { routerPortId_ = portId; }
  bool HasRouterPortId() const { return routerPortId_.has_value(); }
  uint8_t GetRouterPortId() const { return routerPortId_.value_or(0); }

  // The node that passed the frame on: a forwarding BBMD, or a BACnet/SC node. A refusal clears it.
  bool SetRelayAddress(Octets address);
  Octets GetRelayAddress() const { return relayAddress_.Get(); }
  // Whom a rate limit charges for the message: the relay if there is one, else the peer.
  Octets GetRateLimitedAddress() const { return relayAddress_.empty() ? GetConnectionString() : GetRelayAddress(); }

  // The connection string of messages between devices that this stack hosts.
  static Octets GetInternalPeerAddress();
  static bool IsInternalPeerAddress(Octets address);

  // BACnet/IP, BACnet/SC and BACnet/IPv6

  void SetBvllFunction(BvllFunction function) { bvllFunction_ = function; }
  BvllFunction GetBvllFunction() const { return bvllFunction_; }
  // The VMAC that a frame came from, and so the one to send to.
  bool SetOriginatingVirtualAddress(Octets vmac);
  bool SetOriginatingVirtualAddressFromString(std::string_view hexDigits);
  Octets GetScVmac() const { return scVmac_.Get(); }
  bool HasScVmac() const { return !scVmac_.empty(); }
  void SetScMessageId(uint16_t messageId) { scMessageId_ = messageId; }
  uint16_t GetScMessageId() const { return scMessageId_; }
  // Anything but three octets clears it, and so does a new connection string.
  void SetIpv6Vmac(Octets vmac);
  Octets GetIpv6Vmac() const { return ipv6Vmac_.Get(); }
  bool HasIpv6Vmac() const { return !ipv6Vmac_.empty(); }

  // The NPDU

  void SetDestinationNetwork(uint16_t network) { destinationNetwork_ = network; }
  uint16_t GetDestinationNetwork() const { return destinationNetwork_; }
  bool SetDestinationAddress(Octets address);
  Octets GetDestinationAddress() const { return destinationAddress_.Get(); }
  // True for a message that we initiate: it goes to DNET and DADR, where an answer goes to SNET and SADR.
  bool HasDestination() const { return hasDestination_; }
  void SetSourceNetwork(uint16_t network) { sourceNetwork_ = network; }
  uint16_t GetSourceNetwork() const { return sourceNetwork_; }
  bool SetSourceAddress(Octets address);
  Octets GetSourceAddress() const { return sourceAddress_.Get(); }
  // The source, unless its network is the global broadcast.
  uint16_t GetRemoteSourceNetwork() const;
  Octets GetRemoteSourceAddress() const;
  bool SetNpduPriority(NetworkPriority priority);
  NetworkPriority GetNpduPriority() const { return priority_; }
  void SetHopCount(uint8_t hopCount) { hopCount_ = hopCount; }
  bool HasHopCount() const { return hopCount_.has_value(); }
  uint8_t GetHopCount() const { return hopCount_.value_or(kMaxHopCount); }

  // The peer's confirmed request

  void SetInvokeId(uint8_t invokeId) { invokeId_ = invokeId; }
  uint8_t GetInvokeId() const { return invokeId_; }
  void SetMaxApduLengthAccepted(uint8_t code) { maxApduLengthAccepted_ = code; }
  uint8_t GetMaxApduLengthAccepted() const { return maxApduLengthAccepted_; }
  void SetMaxSegmentsAccepted(uint8_t code) { maxSegmentsAccepted_ = code; }
  uint8_t GetMaxSegmentsAccepted() const { return maxSegmentsAccepted_; }
  void SetSegmentedResponseAccepted(bool accepted) { segmentedResponseAccepted_ = accepted; }
  bool GetSegmentedResponseAccepted() const { return segmentedResponseAccepted_; }
  // The received answer ended a request that we had sent.
  void SetAnswerToSentRequest(bool matched) { answerToSentRequest_ = matched; }
  bool IsAnswerToSentRequest() const { return answerToSentRequest_; }

  // The sender, as the host's hooks are told of it. The views refer to this record.
  PeerFields GetPeerFields() const;

  // Addressing a message of our own

  // The host names the peer's data-link address itself; without one there is nobody to send to.
  bool SetClientNetworkParameters(Octets connectionString, DataLinkType type, bool broadcast, uint16_t network,
                                  Octets address);
  // A broadcast on the data link, which names no peer: on the local network, or on a remote one through whichever
  // router knows it. A line of its own reports under the client request that asks for it.
  bool SetClientBroadcast(DataLinkType type, uint16_t network, Octets address, const LogSite& site = {});
  // Finds the data link, and the router if one is needed, by what the sending device's stack knows. An empty MAC is a
  // broadcast.
  bool SetClientNetworkParameters(const BACnetAddress& address, const BACnetDBDevice* device);
  // A device on one of this stack's virtual networks, or the main device from one of those.
  bool SetDestinationToVirtualDevice(const BACnetDBDevice& device, uint32_t instance);

 private:
  bool AddressThroughRouter(DataLinkType type, uint32_t networkPortInstance, Octets nextHop, uint16_t network,
                            Octets mac);
  bool AddressLocalBroadcast(const LocalNetworkPorts& ports, uint16_t network);
  bool AddressLocalPeer(const LocalNetworkPorts& ports, uint16_t network, Octets mac);
  // The last step of every way of addressing. Always true.
  bool CompleteDestination(DataLinkType type, uint16_t network, bool broadcast);

  ConnectionString connectionString_;
  DataLinkType dataLinkType_ = DataLinkType::ipv4;
  bool broadcast_ = false;
  uint32_t networkPortInstance_ = BACNET_NETWORK_PORT_DEFAULT;
  uint32_t outgoingNetworkPortInstance_ = BACNET_NETWORK_PORT_DEFAULT;
  std::optional<uint8_t> routerPortId_;
  DestinationAddress relayAddress_;

  BvllFunction bvllFunction_{};
  InlineOctets<kScVmacLength> scVmac_;
  uint16_t scMessageId_ = 0;
  InlineOctets<kIpv6VmacLength> ipv6Vmac_;

  uint16_t destinationNetwork_ = kLocalNetwork;
  DestinationAddress destinationAddress_;
  bool hasDestination_ = false;
  uint16_t sourceNetwork_ = kLocalNetwork;
  SourceAddress sourceAddress_;
  NetworkPriority priority_ = NetworkPriority::normal;
  std::optional<uint8_t> hopCount_;

  uint8_t invokeId_ = 0;
  uint8_t maxApduLengthAccepted_ = kNoCode;
  uint8_t maxSegmentsAccepted_ = kNoCode;
  bool segmentedResponseAccepted_ = false;
  bool answerToSentRequest_ = false;
};

}  // namespace QVRBACnetStack
