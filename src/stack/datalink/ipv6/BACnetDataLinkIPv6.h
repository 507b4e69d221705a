#pragma once

#include <vector>

#include "stack/datalink/BACnetDataLink.h"
#include "stack/datalink/ipv6/BACnetIPv6BVLL.h"
#include "stack/datalink/ipv6/HeldFrames.h"
#include "stack/datalink/ipv6/VmacTable.h"
#include "stack/enums/NetworkEnums.h"

namespace QVRBACnetStack {

// BACnet/IPv6 (Annex U), as a plain node, a foreign device or a BBMD. It learns where its peers' VMACs live and asks
// for those that it has not heard. The host owns the socket, and sends a broadcast to the multicast group.
class BACnetDataLinkIPv6 final : public BACnetDataLink {
 public:
  static constexpr size_t kMaxBroadcastDistributionTableEntries = 16;
  static constexpr size_t kMaxForeignDeviceTableEntries = 128;

  struct ForeignDevice {
    BIpv6Address address;
    uint16_t timeToLive;
    uint64_t expiry;
  };

  DataLinkType GetDataLinkType() const override { return DataLinkType::ipv6; }
  void Reset() override;
  bool Loop() override;

  void BindNetworkPort(NetworkPortClaim claim);
  // Forgets what the port configured.
  void ReleaseNetworkPort();

  bool SetMode(IPMode mode);
  IPMode GetMode() const { return mode_; }
  void SetLocalAddress(const std::optional<BIpv6Address>& address);
  const std::optional<BIpv6Address>& GetLocalAddress() const { return localAddress_; }

  // `destination` only tells a unicast from a multicast.
  bool ProcessIncomingPacket(Octets frame, Octets source, Octets destination) override;
  // The connection string is a B/IPv6 address or a VMAC.
  bool ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                             BACnetPacket& packet) override;
  // A frame that is held for resolution counts as sent.
  size_t SendEncodedPacket(Octets frame, Octets destination, bool broadcast) override;
  // The frames that cannot go to the host as they are.
  static bool IsUnicastToVmac(Octets frame, Octets destination);
  static bool IsUnicastToUnresolvedVmac(Octets frame);

  // As a BBMD

  void ClearBroadcastDistributionTable() { broadcastDistributionTable_.clear(); }
  bool AddBroadcastDistributionTableEntry(const BIpv6Address& address);
  // Room for so many peers, so that adding them cannot run out of memory; false, and the table as it was, when that
  // room cannot be had.
  bool ReserveBroadcastDistributionTable(size_t entries);
  void SetAcceptFdRegistrations(bool accept) { acceptFdRegistrations_ = accept; }
  std::span<const ForeignDevice> GetForeignDeviceTable() const { return foreignDeviceTable_; }
  uint16_t GetRemainingSeconds(const ForeignDevice& entry) const;

  // As a foreign device. False also when only the first request could not be sent: the link asks again by itself.

  bool RegisterAsForeignDevice(const BIpv6Address& bbmd, uint16_t timeToLive);
  bool RenewForeignDeviceRegistration();
  bool IsForeignDeviceBbmdSet() const { return registration_.has_value(); }
  std::optional<BIpv6Address> GetForeignDeviceBbmdAddress() const;

 private:
  enum class Arrival { unicast, multicast, unknown };

  struct Received : BACnetIPv6BVLL::Message {
    BIpv6Address from;
    Arrival arrival;
  };

  // Where a BBMD passes a message on.
  struct Audience {
    bool multicast = false;
    bool peerBbmds = false;
    std::optional<BIpv6Address> exceptForeignDevice = {};
  };

  // The VMAC of a device without an instance.
  struct RandomVmac {
    std::optional<Ipv6Vmac> vmac;
    bool unchecked = false;  // nobody has been asked yet whether it is taken
    bool noAddressReported = false;
  };

  struct Registration {
    static constexpr uint16_t kRepeatSeconds = 10;

    BIpv6Address bbmd{};
    uint16_t requestedTimeToLive = 0;
    bool registered = false;
    bool requestOutstanding = false;
    bool renewalRequested = false;  // by the Network Port's Command
    uint64_t lastSent = 0;
    uint64_t acceptedAt = 0;
    uint16_t acceptedTimeToLive = 0;
    uint16_t retryInterval = kRepeatSeconds;  // after a refusal
  };

  // Nothing when the host has no clock.
  std::optional<uint64_t> ReadClock() const;

  // VMACs

  bool IsOwnVmac(const Ipv6Vmac& vmac) const;
  // Whether another node uses our random VMAC.
  bool IsRivalForRandomVmac(const Ipv6Vmac& vmac, const BIpv6Address& address) const;
  // Of the default device if none is given; nothing if there is none.
  std::optional<Ipv6Vmac> GetSourceVmac(const BACnetDBDevice* device = nullptr);
  void GenerateRandomInstanceVmac();
  bool CheckRandomInstanceVmac();
  bool LearnVmacEntry(const Ipv6Vmac& vmac, const BIpv6Address& address, bool forwarded = false);
  bool PublishVirtualMacAddressTable();

  // Receiving

  bool Dispatch(const Received& message);
  bool ProcessResult(const Received& message);
  bool ProcessOriginalUnicastNpdu(const Received& message);
  bool ProcessOriginalBroadcastNpdu(const Received& message);
  bool ProcessForwardedNpdu(const Received& message);
  bool ProcessAddressResolution(const Received& message);
  bool ProcessForwardedAddressResolution(const Received& message);
  bool ProcessVirtualAddressResolution(const Received& message);
  bool ProcessResolutionAnswer(const Received& message);
  bool ProcessNpdu(const Received& message);
  bool AcknowledgeAddressResolution(const Received& request, const BIpv6Address& asker);

  // Sending

  bool AddressUnicast(BACnetIPv6Packet& packet, const Ipv6Vmac& source, BACnetNetworkParameters& parameters) const;
  size_t SendBroadcast(Octets frame, Octets destination);
  size_t SendToVmac(Octets frame, const Ipv6Vmac& vmac);
  size_t SendToUnresolvedAddress(Octets frame, const BIpv6Address& address);
  size_t SendWithDestinationVmac(Octets frame, const Ipv6Vmac& vmac, const BIpv6Address& address);
  bool HoldForResolution(Octets frame, const HeldFrames::Destination& destination);
  void SendPendingFrames(const BIpv6Address& address, const Ipv6Vmac& vmac);
  void AskFor(const HeldFrames::Destination& destination);
  bool SendAddressResolution(const Ipv6Vmac& vmac);
  bool SendVirtualAddressResolution(const BIpv6Address& address);
  bool SendBvlcResult(Bvll6Result code, const BIpv6Address& to);
  bool SendBvllReply(const BACnetIPv6BVLLHeader& reply, const BIpv6Address& to);
  // These answer whether the host took all of it. No address means the multicast group.
  bool SendAsDefaultDevice(BACnetIPv6BVLLHeader message, const std::optional<BIpv6Address>& to);
  bool SendToHost(Octets frame, const std::optional<BIpv6Address>& to);

  // The BBMD

  bool IsBbmd() const { return mode_ == IPMode::bbmd; }
  bool IsInBroadcastDistributionTable(const BIpv6Address& address) const;
  ForeignDevice* FindForeignDevice(const BIpv6Address& address);
  bool ProcessRegisterForeignDevice(const Received& message);
  bool AdmitForeignDevice(const BIpv6Address& address, uint16_t timeToLive);
  bool ProcessDeleteForeignDeviceTableEntry(const Received& message);
  bool ProcessDistributeBroadcastToNetwork(const Received& message);
  bool ForwardAddressResolution(const Received& message);
  void PassOnFromPeerBbmd(const Received& message);
  size_t BroadcastAsBbmd(Octets frame);
  // Foreign devices always hear it. Both answer how many sends succeeded.
  size_t DistributeFrame(Octets frame, const Audience& audience);
  size_t DistributeForwardedNpdu(const Ipv6Vmac& source, const BIpv6Address& origin, Octets npdu,
                                 const Audience& audience);
  bool AgeForeignDeviceTable(uint64_t now);
  void LogUnknownArrivalOnce();

  // The foreign device

  bool IsRegistered() const { return registration_ && registration_->registered; }
  bool SendRegisterForeignDevice();
  // False for a result that does not concern the registration.
  bool ProcessRegistrationAnswer(Bvll6Result code);
  bool TickForeignDeviceRegistration(uint64_t now);
  void DropForeignDeviceRegistration(const std::optional<BIpv6Address>& nextBbmd = {});
  size_t BroadcastThroughBbmd(Octets frame);
  void SetFdRegistrationFailure(bool failed);

  IPMode mode_ = IPMode::normal;
  std::optional<BIpv6Address> localAddress_;
  VmacTable vmacTable_;
  HeldFrames heldFrames_;
  RandomVmac random_;

  std::vector<BIpv6Address> broadcastDistributionTable_;
  std::vector<ForeignDevice> foreignDeviceTable_;
  bool acceptFdRegistrations_ = true;
  bool unknownArrivalLogged_ = false;

  std::optional<Registration> registration_;  // only in the mode foreign
};

}  // namespace QVRBACnetStack
