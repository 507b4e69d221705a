/*
 * Sets up, clears and ages the state of a BACnet/IP link, and decides what kind of address a given
 * octet string is. The local address and mask stay empty until set, and the subnet is derived from
 * the two on demand, so without both of them only multicast and the all-ones host count as
 * broadcast. The loop does the timed work for both roles, ageing the BBMD's foreign devices and
 * ending our own registration, and it needs the callbacks from InitializeServices first.
 */
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"

#include "stack/host/BACnetStackCallbacks.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

bool BACnetDataLinkIPv4::InitializeServices(const BACnetStackCallbacks& callbacks, BACnetDatabase& database,
                                            BACnetNetworkLayer& networkLayer,
                                            BACnetRespondingStateMachine& respondingStateMachine) {
  if (!BACnetDataLink::InitializeServices(callbacks, database, networkLayer, respondingStateMachine)) {
    return Log().Error("Failed to initialize base services");
  }
  bbmd_.InitializeServices(callbacks);
  return true;
}

void BACnetDataLinkIPv4::Reset() {
  BACnetDataLink::Reset();
  registration_ = {};
  acceptFdRegistrations_ = true;
  localAddress_.Clear();
  localSubnetMask_.Clear();
}

void BACnetDataLinkIPv4::ResetForReuse() {
  registration_ = {};
  acceptFdRegistrations_ = true;
  bbmd_.ClearBroadcastDistributionTable();
  bbmd_.ClearForeignDeviceTable();
  bbmd_.Reset();
  // The port instance and the callbacks are handed to the BBMD after its reset, since the link
  // itself keeps both through a reuse.
  bbmd_.SetNetworkPortInstance(GetNetworkPortInstance());
  if (callbacks_) bbmd_.InitializeServices(*callbacks_);
}

bool BACnetDataLinkIPv4::Loop() {
  const ReportingScope scope;
  if (!callbacks_ || !callbacks_->CallbackGetSystemTime) return false;
  if (IsBBMD()) bbmd_.AgeForeignDeviceTable();
  // Only an accepted registration can lapse; one that is still pending has no deadline yet.
  return IsForeignDevice() && LetRegistrationLapse();
}

// The Network Port

void BACnetDataLinkIPv4::ClaimForNetworkPort(NetworkPortClaim claim) {
  BACnetDataLink::ClaimForNetworkPort(claim);
  bbmd_.SetNetworkPortInstance(claim.networkPortInstance);
}

void BACnetDataLinkIPv4::ReleaseFromNetworkPort(NetworkPortClaim claim, bool anyPort) {
  // Substituting our own port instance takes the port out of the comparison below. For a link
  // claimed by device 5 through port 2, a claim of device 5 and port 9 then matches.
  if (anyPort) claim.networkPortInstance = GetNetworkPortInstance();
  if (!IsClaimedBy(claim)) return;
  claim_.reset();
  localAddress_.Clear();
  localSubnetMask_.Clear();
}

// Addresses

bool BACnetDataLinkIPv4::SetLocalAddress(Octets address) {
  if (address.size() != kIpv4MacLength) return Log().Error("Invalid local address");
  return localAddress_.Assign(address);
}

bool BACnetDataLinkIPv4::SetLocalSubnetMask(Octets mask) {
  if (mask.size() != kIpv4HostLength) return Log().Error("Invalid local subnet mask");
  return localSubnetMask_.Assign(mask);
}

std::optional<Ipv4Subnet> BACnetDataLinkIPv4::GetLocalSubnet() const {
  if (!HasLocalAddress() || !HasLocalSubnetMask()) return std::nullopt;
  return Ipv4Subnet{HostOf(GetLocalAddress()), HostOf(GetLocalSubnetMask())};
}

bool BACnetDataLinkIPv4::IsSubnetBroadcastAddress(Octets address) const {
  const std::optional<Ipv4Subnet> subnet = GetLocalSubnet();
  return address.size() >= kIpv4HostLength && subnet && subnet->HasBroadcastAddress() &&
         HostOf(address) == subnet->GetBroadcastAddress();
}

bool BACnetDataLinkIPv4::IsBroadcastAddress(Octets address) const {
  constexpr Ipv4Subnet kMulticast{0xE0000000, 0xF0000000};  // 224.0.0.0/4
  if (address.size() != kIpv4MacLength) return false;
  return kMulticast.Contains(HostOf(address)) || HostOf(address) == kIpv4AllOnes || IsSubnetBroadcastAddress(address);
}

bool BACnetDataLinkIPv4::IsUsableSourceAddress(Octets address) const {
  return address.size() == kIpv4MacLength && HostOf(address) != 0 && PortOf(AddressFrom<BIpAddress>(address)) != 0 &&
         !IsBroadcastAddress(address);
}

}  // namespace QVRBACnetStack
