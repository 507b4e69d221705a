#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "stack/encoding/FunctionRef.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/network/BACnetPacket.h"
#include "stack/transaction/DataAttributes.h"

namespace QVRBACnetStack {

class BACnetDatabase;
class BACnetDBDevice;
class BACnetNetworkLayer;
class BACnetRespondingStateMachine;
struct BACnetStackCallbacks;

// The Network Port object that a data link serves.
struct NetworkPortClaim {
  uint32_t deviceInstance = 0;
  uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;

  bool operator==(const NetworkPortClaim&) const = default;
};

// The base of every data link. A subclass speaks its link's own framing; the base does what is the same for all of
// them: handing a received APDU to the application layer, answering what does not decode, and preparing, tracking and
// sending a packet.
class BACnetDataLink {
 public:
  BACnetDataLink(const BACnetDataLink&) = delete;
  BACnetDataLink& operator=(const BACnetDataLink&) = delete;
  virtual ~BACnetDataLink() = default;

  // Comes before any other use.
  virtual bool InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database,
                                  BACnetNetworkLayer& networkLayer,
                                  BACnetRespondingStateMachine& respondingStateMachine);
  virtual void Reset();
  // Once a tick. True when it did any work.
  virtual bool Loop() { return false; }

  virtual DataLinkType GetDataLinkType() const = 0;
  virtual bool IsPortDown() const { return false; }
  // Whether there is any way to send.
  virtual bool IsReady() const;
  // Host and UDP port; empty for another kind of link, or while unknown.
  virtual Octets GetLocalIpv4Address() const { return {}; }
  // The callbacks are there from InitializeServices on.
  bool HasCallbacks() const { return callbacks_ != nullptr; }
  const BACnetStackCallbacks& GetCallbacks() const { return *callbacks_; }
  BACnetDatabase& GetDatabase() const { return *database_; }
  BACnetNetworkLayer& GetNetworkLayer() const { return *networkLayer_; }

  // The Network Port

  virtual void ClaimForNetworkPort(NetworkPortClaim claim) { claim_ = claim; }
  virtual void RenumberDevice(uint32_t oldInstance, uint32_t newInstance);
  const std::optional<NetworkPortClaim>& GetClaim() const { return claim_; }
  bool IsClaimed() const { return claim_.has_value(); }
  uint32_t GetNetworkPortInstance() const { return claim_ ? claim_->networkPortInstance : BACNET_NETWORK_PORT_DEFAULT; }
  // Null while unclaimed, or when the device is gone.
  BACnetDBDevice* FindClaimingDevice() const;

  // The router port

  // Does nothing while the binding is marked conflicting.
  void SetRouterPort(uint8_t portId);
  // Unbinds, and marks the binding conflicting.
  void InvalidateRouterPort();
  void ResetRouterPortBinding() { binding_ = {}; }
  bool HasRouterPort() const { return binding_.portId.has_value(); }
  std::optional<uint8_t> GetRouterPort() const { return binding_.portId; }
  bool IsRouterPortConflicting() const { return binding_.conflicting; }
  // False when it was marked already.
  bool MarkStaleBindingWarned() { return !std::exchange(binding_.staleWarned, true); }
  void ClearStaleBindingWarned() { binding_.staleWarned = false; }

  // Receiving

  // One frame from `source`, which arrived at our `destination`.
  virtual bool ProcessIncomingPacket(Octets frame, Octets source, Octets destination) = 0;
  // Notes in a received frame's parameters which port it came in by.
  void StampNetworkParameters(BACnetNetworkParameters& parameters) const;
  static bool IsNetworkNumberAnnouncement(const BACnetNPDU& npdu);
  // Hands an APDU for this node to its transaction and to the local devices, which send their answers through
  // `outgoing`.
  bool ProcessAPDU(BACnetPacket& incoming, BACnetNetworkParameters& parameters, BACnetPacket& outgoing,
                   const DataAttributes& attributes = {});
  // Puts the answer to a message that did not decode into `outgoing`, for the caller to send. False for silence.
  bool HandleProcessingErrors(const BACnetStackErrorContainer& error, const BACnetNetworkParameters& parameters,
                              const BACnetPacket& incoming, BACnetPacket& outgoing);
  // For BACnet/SC: builds that answer and sends it. `incoming` holds the PDU as far as it was identified, if at all.
  void AnswerUndecodableApdu(const BACnetStackErrorContainer& error, const BACnetPacket& incoming,
                             BACnetNetworkParameters& parameters, BACnetPacket& outgoing);

  // Sending

  // The base prepares the packet. True tells a subclass to go on and send it, unless WasDeliveredInternally().
  virtual bool ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters, BACnetPacket& packet);
  // Encodes the packet, tracks it if it is a confirmed request, and sends it.
  virtual bool SendOutgoingPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device,
                                  BACnetPacket& packet, bool broadcast);
  // Answers the octets that the host took. Only while IsReady().
  virtual size_t SendEncodedPacket(Octets frame, Octets connectionString, bool broadcast);
  // How a device sends. An answer to a confirmed request is not `direct`: it goes through its transaction.
  void TransmitOutgoingPacket(BACnetDBDevice& device, BACnetNetworkParameters& parameters, BACnetPacket& packet,
                              bool direct);
  // Sends an Abort or Segment-ACK that this node produces as a client.
  bool ProcessClientTsmAnswer(BACnetNetworkParameters& parameters, BACnetPacket& packet);
  // Ends a timed DISABLE or DISABLE_INITIATION whose time has run out, and then answers true.
  static bool EndExpiredDeviceCommunicationControl(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks);
  // Whether DISABLE_INITIATION holds this packet back; says so in the log.
  static bool IsHeldBackByCommunicationControl(BACnetDBDevice& device, const BACnetPacket& packet,
                                               const BACnetStackCallbacks& callbacks, const LogSite& site = {});

  // What became of the last packet: the link held it back by a rule of its own, or the host took too few octets.
  void SetOutgoingRefused() { outgoingRefused_ = true; }
  bool IsOutgoingRefused() const { return outgoingRefused_; }
  void SetSendFailed() { sendFailed_ = true; }
  bool IsSendFailed() const { return sendFailed_; }
  void ClearOutgoingRefused() { outgoingRefused_ = sendFailed_ = false; }

  // Devices behind the virtual router

  BACnetDBDevice* FindVirtualDeviceAddressedByNpdu(const BACnetPacket& packet) const;
  BACnetDBDevice* FindVirtualDeviceForInternalMessage(const BACnetNetworkParameters& parameters,
                                                      const BACnetPacket& packet) const;
  // Both concern only a first device that lives there.
  bool UpdateVirtualDeviceInstance(uint32_t oldInstance, uint32_t newInstance);
  bool IsVirtualDeviceOnVirtualRouter(uint32_t instance, uint32_t otherInstance) const;

 protected:
  BACnetDataLink() = default;

  // Takes a received NPDU through the network layer and on to the application layer, and sends what answers it.
  // `onAccepted` runs between the two, unless the network layer refused the NPDU.
  bool ProcessReceivedNpdu(
      Octets npdu, BACnetPacket& incoming, BACnetNetworkParameters& parameters, BACnetPacket& outgoing,
      FunctionRef<void()> onAccepted = [] {}, const LogSite& site = {});
  bool WasDeliveredInternally() const { return deliveredInternally_; }
  // Files a confirmed request's frame for retries under the peer of `tracking`; any other packet needs nothing.
  // `sending`, if it names another BACnet/SC connection, is noted as the way that the answer will come.
  bool CreateConfirmedRequestTransactionBeforeSend(BACnetDBDevice* device, const BACnetNetworkParameters& tracking,
                                                   const BACnetPacket& packet, Octets frame, bool& created,
                                                   const BACnetNetworkParameters* sending = nullptr);
  // Forgets the request again, after its sending failed.
  void RemoveSentConfirmedRequest(const BACnetNetworkParameters& tracking, const BACnetPacket& packet);

  const BACnetStackCallbacks* callbacks_ = nullptr;
  BACnetDatabase* database_ = nullptr;
  BACnetNetworkLayer* networkLayer_ = nullptr;
  BACnetRespondingStateMachine* respondingStateMachine_ = nullptr;
  std::optional<NetworkPortClaim> claim_;

 private:
  struct RouterBinding {
    std::optional<uint8_t> portId;
    bool conflicting = false;
    bool staleWarned = false;
  };

  bool MayDeviceExecute(BACnetDBDevice& device, const BACnetPDU& apdu) const;
  bool AnswerUnknownNetworkMessage(const BACnetNetworkParameters& parameters, const BACnetNPDU& npdu,
                                   BACnetPacket& outgoing);
  bool DeliverIfCoHosted(BACnetDBDevice& device, const BACnetNetworkParameters& parameters, BACnetPacket& packet);
  bool DeliverInternally(BACnetDBDevice& device, const BACnetNetworkParameters& tracking,
                         const BACnetNetworkParameters& sending, BACnetPacket& packet);
  bool HandleConfirmedRequest(BACnetDBDevice& device, const BACnetNetworkParameters& tracking,
                              const BACnetPacket& packet, Octets frame);

  RouterBinding binding_;
  bool outgoingRefused_ = false;
  bool sendFailed_ = false;
  bool deliveredInternally_ = false;
};

}  // namespace QVRBACnetStack
