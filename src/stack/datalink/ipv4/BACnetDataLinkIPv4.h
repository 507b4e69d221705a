#pragma once

#include "stack/datalink/BACnetDataLink.h"
#include "stack/datalink/ipv4/BACnetBBMD.h"

namespace QVRBACnetStack {

class BACnetIPPacket;
enum class BvlcResultCode : uint16_t;

// The data link of a BACnet/IP port (Annex J): a plain node, which may also act as a BBMD, or be registered with one
// as a foreign device. The host owns the socket; a connection string is a B/IP address.
class BACnetDataLinkIPv4 final : public BACnetDataLink {
 public:
  DataLinkType GetDataLinkType() const override { return DataLinkType::ipv4; }
  bool InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database,
                          BACnetNetworkLayer& networkLayer,
                          BACnetRespondingStateMachine& respondingStateMachine) override;
  // Leaves the BBMD as it is.
  void Reset() override;
  // A plain node again, with empty tables. The claim and the local address stay.
  void ResetForReuse();
  // True when our registration as a foreign device has just lapsed.
  bool Loop() override;

  // The Network Port

  void ClaimForNetworkPort(NetworkPortClaim claim) override;
  bool IsClaimedBy(NetworkPortClaim claim) const { return claim_ == claim; }
  // Only if that port, or with `anyPort` any port of that device, holds the claim.
  void ReleaseFromNetworkPort(NetworkPortClaim claim, bool anyPort = false);
  // 0 while unclaimed.
  uint32_t GetDeviceInstance() const { return claim_ ? claim_->deviceInstance : 0; }

  // Addresses. One that is not set reads as empty.

  bool SetLocalAddress(Octets address);
  bool HasLocalAddress() const { return !localAddress_.empty(); }
  Octets GetLocalAddress() const { return localAddress_.Get(); }
  Octets GetLocalIpv4Address() const override { return GetLocalAddress(); }
  bool SetLocalSubnetMask(Octets mask);
  bool HasLocalSubnetMask() const { return !localSubnetMask_.empty(); }
  Octets GetLocalSubnetMask() const { return localSubnetMask_.Get(); }
  // The directed broadcast address of our subnet. A port after it does not count.
  bool IsSubnetBroadcastAddress(Octets address) const;
  // A B/IP address that can be one node's.
  bool IsUsableSourceAddress(Octets address) const;

  // Frames (_Incoming.cpp, _Outgoing.cpp)

  bool ProcessIncomingPacket(Octets frame, Octets source, Octets destination) override;
  bool ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                             BACnetPacket& packet) override;
  bool SendOutgoingPacket(const BACnetNetworkParameters& parameters, BACnetDBDevice* device, BACnetPacket& packet,
                          bool broadcast) override;

  // As a BBMD (_BBMD.cpp)

  BACnetBBMD& GetBBMD() { return bbmd_; }
  const BACnetBBMD& GetBBMD() const { return bbmd_; }
  bool IsBBMD() const { return bbmd_.IsEnabled(); }
  bool GetAcceptFdRegistrations() const { return acceptFdRegistrations_; }
  void SetAcceptFdRegistrations(bool accept) { acceptFdRegistrations_ = accept; }

  // As a foreign device (_ForeignDevice.cpp)

  // Asks the BBMD. The link never renews the registration by itself: call this again before it lapses.
  bool RegisterAsForeignDevice(const BIpAddress& bbmdAddress, uint16_t timeToLive);
  // The BBMD has accepted.
  bool IsForeignDevice() const { return registration_.accepted; }
  const BIpAddress& GetForeignDeviceBbmdAddress() const { return registration_.bbmdAddress; }
  uint16_t GetForeignDeviceTimeToLive() const { return registration_.timeToLive; }
  bool SendIAmAsForeignDevice(const BACnetNetworkParameters& parameters);

 private:
  // What is left to do once a BVLL message has been looked at.
  enum class Next : uint8_t { fail, reportNak, sendAnswer, nothing, processApdu };

  // A received frame and its answer.
  struct Exchange;

  struct Registration {
    BIpAddress bbmdAddress{};
    uint16_t timeToLive = 0;  // seconds
    int64_t deadline = 0;
    bool pending = false;
    bool accepted = false;
    bool announced = false;  // by the I-Am that follows the first acceptance
  };

  // For `return Fail(Log().Error(...))`.
  static Next Fail(Failed) { return Next::fail; }
  std::optional<Ipv4Subnet> GetLocalSubnet() const;
  bool IsBroadcastAddress(Octets address) const;

  bool ShouldDrop(BvllFunction function, Octets source, Octets destination) const;
  Next ProcessBVLL(Exchange& exchange);
  Next ProcessBVLLForwardedNPDU(Exchange& exchange);
  Next ProcessNPDU(Exchange& exchange);
  Next AnswerProcessingError(Exchange& exchange, const BACnetStackErrorContainer& error, const LogSite& site = {});
  static Next Answer(Exchange& exchange, BvlcResultCode code);
  static Next Refuse(Exchange& exchange);
  bool SendAnswer(Exchange& exchange);
  BACnetDBDevice* FindAnsweringDevice(const Exchange& exchange) const;

  bool PrepareOutgoingPacket(const BACnetNetworkParameters& parameters, BACnetPacket& packet) const;
  std::optional<BvllFunction> PrepareOutgoingBvllWithAPDU(BvllFunction asked, const BACnetPDU& apdu) const;
  std::optional<BvllFunction> PrepareOutgoingBvll(BvllFunction asked, const BACnetIPPacket& packet) const;
  BvllFunction GetBroadcastFunction() const;
  bool SendToHost(Octets frame, Octets destination, bool broadcast, const LogSite& site = {});

  Next ProcessRequestToBBMD(Exchange& exchange);
  static Next AnswerWithTable(Exchange& exchange);
  Next ProcessBVLLRegisterForeignDevice(Exchange& exchange);
  Next ProcessBVLLDeleteForeignDeviceTableEntry(Exchange& exchange);
  Next ProcessBVLLOriginalBroadcastNPDU(Exchange& exchange);
  Next ProcessBVLLDistributeBroadcastToNetwork(Exchange& exchange);
  bool IsFromThisBBMD(const Exchange& exchange) const;
  void DistributeAsForwardedNPDU(const Exchange& exchange, Octets origin, const LogSite& site = {});

  Next ProcessBVLLResult(Exchange& exchange);
  Next AcceptRegistration(const BACnetNetworkParameters& parameters);
  bool LetRegistrationLapse();
  void EndRegistration(const LogSite& site = {});
  BACnetDBDevice* FindServedDevice() const;

  InlineOctets<kIpv4MacLength> localAddress_;
  InlineOctets<kIpv4HostLength> localSubnetMask_;
  BACnetBBMD bbmd_;
  bool acceptFdRegistrations_ = true;
  Registration registration_;
};

}  // namespace QVRBACnetStack
