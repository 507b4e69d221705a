#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {
namespace {

// Empty while it is not known.
SourceAddress GetMacOf(const BACnetDataLink& link) {
  SourceAddress mac;
  if (const auto* mstp = dynamic_cast<const BACnetDataLinkMSTP*>(&link)) {
    const std::optional<uint8_t> station = mstp->GetMac() ? mstp->GetMac() : mstp->ReadMacFromHost();
    if (station) mac.Assign({&*station, 1});
  } else if (const auto* sc = dynamic_cast<const BACnetDataLinkSC*>(&link)) {
    if (!BACnetSCCommon::IsReservedVmac(sc->GetVmac())) mac.Assign(sc->GetVmac());
  } else {
    mac.Assign(link.GetLocalIpv4Address());
  }
  return mac;
}

// The log names the reader as the read it serves.
using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkLayer::ReadIpv4HostInfoFromNetworkPort">;

// Reads the properties in which a BACnet/IP port states its host's address.
class HostInfoReader {
 public:
  HostInfoReader(BACnetDBDevice& device, uint32_t port, const BACnetStackCallbacks& callbacks, bool logFailures)
      : device_(device), port_(ObjectType::networkPort, port), callbacks_(callbacks), logFailures_(logFailures) {}

  bool ReadOctets(PropertyId property, const char* name, MutableOctets output) {
    if (!Read(property, name)) return false;
    const auto* octets = dynamic_cast<const BACnetPrimitiveOctSTRING*>(value_.GetObjectAt(0));
    if (!octets && logFailures_ && property == PropertyId::ipAddress)
      Here().Error("IpAddress OctetString does not exist");
    if (!octets || octets->GetValue().size() != output.size()) return false;
    std::ranges::copy(octets->GetValue(), output.begin());
    return true;
  }

  bool ReadUdpPort(MutableOctets output) {
    if (!Read(PropertyId::bacnetIpUdpPort, "BacnetIpUdpPort")) return false;
    const auto* number = dynamic_cast<const BACnetPrimitiveUINT*>(value_.GetObjectAt(0));
    if (!number || number->GetValue() == 0 || number->GetValue() > UINT16_MAX) return false;
    WriteBigEndian(output, number->GetValue());
    return true;
  }

 private:
  bool Read(PropertyId property, const char* name) {
    value_.Reset();
    BACnetStackErrorContainer error;
    if (BACnetBusinessLogic::GetProperty(device_, callbacks_, port_, {property, std::nullopt, value_, error}))
      return true;
    if (!logFailures_) return false;
    return Here().Error("Failed to get the %s of the networkPort object with instance=[%u] from deviceInstance=[%u]",
                        name, port_.GetInstance(), device_.GetDeviceInstance());
  }

  BACnetDBDevice& device_;
  BACnetObjectIdentifier port_;
  const BACnetStackCallbacks& callbacks_;
  bool logFailures_;
  BACnetAbstractSyntaxType value_;
};

}  // namespace

uint16_t BACnetDataLinkLayer::GetNetworkNumberOf(const BACnetDataLink& link) {
  const BACnetDBDevice* device = link.FindClaimingDevice();
  const auto* port = device ? device->FindState<BACnetStackNetworkPortBase>(link.GetNetworkPortInstance()) : nullptr;
  return port ? port->GetNetworkNumber() : kLocalNetwork;
}

std::optional<DeviceAddress> BACnetDataLinkLayer::GetDeviceAddress(const BACnetDBDevice& device) const {
  for (const DataLinkType type : {DataLinkType::ipv4, DataLinkType::mstp, DataLinkType::sc}) {
    for (const Link& link : InUse(type)) {
      if (link->FindClaimingDevice() != &device || !IsNetworkNumber(GetNetworkNumberOf(*link))) continue;
      if (const SourceAddress mac = GetMacOf(*link); !mac.empty()) return DeviceAddress{GetNetworkNumberOf(*link), mac};
    }
  }
  return std::nullopt;
}

std::optional<Ipv4HostInfo> BACnetDataLinkLayer::ReadIpv4HostInfoFromNetworkPort(BACnetDBDevice& device,
                                                                                 uint32_t networkPortInstance,
                                                                                 const BACnetStackCallbacks& callbacks,
                                                                                 bool logFailures) {
  HostInfoReader reader(device, networkPortInstance, callbacks, logFailures);
  Ipv4HostInfo host;
  const MutableOctets address(host.address);
  if (reader.ReadOctets(PropertyId::ipAddress, "IpAddress", address.first(kIpv4HostLength)) &&
      reader.ReadUdpPort(address.subspan(kIpv4HostLength)) &&
      reader.ReadOctets(PropertyId::ipSubnetMask, "IpSubnetMask", host.subnetMask)) {
    return host;
  }
  return std::nullopt;
}

size_t BACnetDataLinkLayer::RefreshIpv4HostInfo() {
  if (!callbacks_ || !callbacks_->CallbackGetPropertyOctetString) return 0;
  size_t changed = 0;
  for (size_t index = 0; index < GetIpv4DataLinkCount(); ++index) {
    BACnetDataLinkIPv4& link = *GetIpv4DataLink(index);
    BACnetDBDevice* device = link.FindClaimingDevice();
    if (!device) continue;
    const auto host =
        ReadIpv4HostInfoFromNetworkPort(*device, link.GetNetworkPortInstance(), *callbacks_, /*logFailures=*/false);
    if (!host) continue;
    const bool newAddress = !std::ranges::equal(link.GetLocalIpv4Address(), host->address);
    const bool newMask = !std::ranges::equal(link.GetLocalSubnetMask(), host->subnetMask);
    if (newAddress) link.SetLocalAddress(host->address);
    if (newMask) link.SetLocalSubnetMask(host->subnetMask);
    changed += newAddress || newMask;
  }
  return changed;
}

}  // namespace QVRBACnetStack
