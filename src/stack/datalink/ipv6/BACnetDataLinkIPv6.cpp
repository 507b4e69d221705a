#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"

#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/ipv6/RandomInstanceVmac.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"

namespace QVRBACnetStack {

void BACnetDataLinkIPv6::Reset() {
  BACnetDataLink::Reset();
  registration_.reset();
  ReleaseNetworkPort();
  vmacTable_ = {};
  heldFrames_ = {};
  random_ = {};
  unknownArrivalLogged_ = false;
}

bool BACnetDataLinkIPv6::Loop() {
  const std::optional<uint64_t> now = ReadClock();
  if (!now) return false;
  const bool forgotPeer = vmacTable_.Age(*now);
  bool changed = heldFrames_.DropUnanswered(*now) || forgotPeer;
  if (forgotPeer) PublishVirtualMacAddressTable();
  changed |= CheckRandomInstanceVmac();
  changed |= AgeForeignDeviceTable(*now);
  changed |= TickForeignDeviceRegistration(*now);
  return changed;
}

std::optional<uint64_t> BACnetDataLinkIPv6::ReadClock() const {
  if (!callbacks_ || !callbacks_->CallbackGetSystemTime) return std::nullopt;
  return callbacks_->CallbackGetSystemTime();
}

// Configuration

void BACnetDataLinkIPv6::BindNetworkPort(NetworkPortClaim claim) {
  ClaimForNetworkPort(claim);
  PublishVirtualMacAddressTable();
}

void BACnetDataLinkIPv6::ReleaseNetworkPort() {
  SetMode(IPMode::normal);
  localAddress_.reset();
  broadcastDistributionTable_.clear();
  acceptFdRegistrations_ = true;
}

bool BACnetDataLinkIPv6::SetMode(IPMode mode) {
  if (mode > IPMode::bbmd) {
    return Log().Error("BACnet/IPv6 mode=[%u] is not NORMAL, FOREIGN or BBMD", static_cast<unsigned>(mode));
  }
  if (mode != IPMode::bbmd) foreignDeviceTable_.clear();
  DropForeignDeviceRegistration();
  mode_ = mode;
  return true;
}

void BACnetDataLinkIPv6::SetLocalAddress(const std::optional<BIpv6Address>& address) {
  localAddress_ = address;
  if (address && random_.vmac) random_.unchecked = true;
}

// This node's VMACs

bool BACnetDataLinkIPv6::IsOwnVmac(const Ipv6Vmac& vmac) const {
  if (!database_) return false;
  if (vmac == random_.vmac) return true;
  const uint32_t instance = BACnetIPv6BVLL::VmacToNumber(vmac);
  const BACnetDBDevice* device =
      instance < BACnetObjectIdentifier::kNoInstance ? database_->GetDBDevice(instance) : nullptr;
  return device && !(device == database_->GetDefaultDevice() && device->IsUnconfigured());
}

bool BACnetDataLinkIPv6::IsRivalForRandomVmac(const Ipv6Vmac& vmac, const BIpv6Address& address) const {
  return vmac == random_.vmac && address != localAddress_;
}

std::optional<Ipv6Vmac> BACnetDataLinkIPv6::GetSourceVmac(const BACnetDBDevice* device) {
  const BACnetDBDevice* defaultDevice = database_ ? database_->GetDefaultDevice() : nullptr;
  if (!device) device = defaultDevice;
  if (!device) return std::nullopt;
  if (device != defaultDevice || !device->IsUnconfigured()) {
    return BACnetIPv6BVLL::VmacFromDeviceInstance(device->GetDeviceInstance());
  }
  if (!random_.vmac) GenerateRandomInstanceVmac();
  return random_.vmac;
}

void BACnetDataLinkIPv6::GenerateRandomInstanceVmac() {
  random_.vmac = DrawRandomInstanceVmac(localAddress_, random_.vmac);
  random_.unchecked = true;
}

// The node asks for its own random VMAC. Whoever answers has it too, and this node draws again.
bool BACnetDataLinkIPv6::CheckRandomInstanceVmac() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::Loop">;
  const BACnetDBDevice* device = database_->GetDefaultDevice();
  if (!device || !device->IsUnconfigured()) return std::exchange(random_, {}).vmac.has_value();

  if (!random_.vmac) GenerateRandomInstanceVmac();
  if (!random_.unchecked) return false;
  if (localAddress_) {
    random_.unchecked = !SendAddressResolution(*random_.vmac);
    return !random_.unchecked;
  }
  if (!std::exchange(random_.noAddressReported, true)) {
    Here().Notice(
        "Fyi - the random instance VMAC is in use but not yet checked for a duplicate: this B/IPv6 link has no address "
        "of its own (Annex H.7.2)");
  }
  return false;
}

// The peers' VMACs

bool BACnetDataLinkIPv6::LearnVmacEntry(const Ipv6Vmac& vmac, const BIpv6Address& address, bool forwarded) {
  const std::optional<VmacTable::Learned> learned = vmacTable_.Learn(vmac, address, forwarded, ReadClock());
  if (!learned) return false;
  if (learned->bindingChanged) PublishVirtualMacAddressTable();
  if (learned->confirmed) SendPendingFrames(address, vmac);
  return true;
}

bool BACnetDataLinkIPv6::PublishVirtualMacAddressTable() {
  if (!IsClaimed() || !database_) return true;
  BACnetDBDevice* device = FindClaimingDevice();
  auto* port = device ? device->FindState<BACnetStackNetworkPortIpv6>(GetNetworkPortInstance()) : nullptr;
  if (!port) return false;

  // The table itself is learned already; only the port's copy of it waits for the next change.
  std::vector<uint8_t> vmacs;
  std::vector<uint8_t> addresses;
  const bool isCopied = TryAllocate([&] {
    for (const std::optional<VmacTable::Entry>& entry : vmacTable_.GetSlots()) {
      if (!entry) continue;
      vmacs.insert(vmacs.end(), entry->vmac.begin(), entry->vmac.end());
      addresses.insert(addresses.end(), entry->address.begin(), entry->address.end());
    }
  });
  if (!isCopied) return Log().Error("Out of memory");
  return port->SetVirtualMacAddressTable(vmacs, addresses, vmacs.size() / kIpv6VmacLength);
}

}  // namespace QVRBACnetStack
