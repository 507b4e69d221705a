// The BBMD and foreign-device properties of a BACnet/IPv6 port (Annex U.4).

#include <algorithm>

#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/types/tables/BACnetBDTEntry.h"
#include "stack/types/tables/BACnetFDTEntry.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortIpv6;

// Nothing unless a peer could be reached there.
std::optional<Port::Address> MakeUnicastAddress(Octets ipAddress, uint16_t udpPort) {
  if (ipAddress.size() != BACnetHostAddress::kIpv6Length || udpPort == 0) return std::nullopt;
  if (!IsIpv6Unicast(ipAddress)) return std::nullopt;
  return Port::MakeAddress(ipAddress, udpPort);
}

PropertyResult WriteMode(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!value) return write.Refuse(ErrorCode::invalidDataType);
  const IPMode mode{value->GetValue()};
  if (mode > IPMode::bbmd) return write.Refuse(ErrorCode::valueOutOfRange);
  port.EditPendingBbmdConfiguration().mode = mode;
  return PropertyResult::served;
}

PropertyResult WriteAcceptFdRegistrations(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!value) return write.Refuse(ErrorCode::invalidDataType);
  port.EditPendingBbmdConfiguration().acceptFdRegistrations = value->GetValue();
  return PropertyResult::served;
}

}  // namespace

static PropertyResult WriteBroadcastDistributionTable(const ObjectContext& context, Port& port,
                                                      const PropertyWrite& write) {
  const auto ownAddress = GetIpv6NetworkPortOwnAddress(context.device, context.GetInstance(), context.callbacks);
  std::vector<Port::Address> table;
  for (size_t index = 0; index < write.value.GetSize(); ++index) {
    const auto* entry = write.value.GetAs<BACnetBDTEntry>(index);
    if (!entry) {
      return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                   "BBMD_Broadcast_Distribution_Table value at index=[%zu] is not a BACnetBDTEntry", index);
    }
    const auto peer = MakeUnicastAddress(entry->GetBbmdIpAddress(), entry->GetPort());
    if (!peer || entry->GetBroadcastMaskLength() != 0) {
      return Error(
          write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
          "BDTEntry at index=[%zu] is not a unicast 16-octet ip-address host and a port without a broadcast-mask",
          index);
    }
    if (peer == ownAddress) {
      return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                   "BDTEntry at index=[%zu] is this BBMD's own address", index);
    }
    if (std::ranges::count(table, *peer) != 0) continue;
    if (table.size() == Port::BbmdConfiguration::kMaxTableEntries) {
      return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty);
    }
    table.push_back(*peer);
  }
  port.EditPendingBbmdConfiguration().broadcastDistributionTable = std::move(table);
  return PropertyResult::served;
}

namespace {

// The host "none" clears the address.
PropertyResult WriteFdBbmdAddress(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetHostNPort>();
  if (!value) return write.Refuse(ErrorCode::invalidDataType);
  const auto bbmd = MakeUnicastAddress(value->GetHost().GetIpAddress(), value->GetPort());
  if (!bbmd && !value->GetHost().IsNone()) return write.Refuse(ErrorCode::valueOutOfRange);
  port.EditPendingBbmdConfiguration().fdBbmdAddress = bbmd;
  return PropertyResult::served;
}

PropertyResult WriteFdSubscriptionLifetime(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!value) return write.Refuse(ErrorCode::invalidDataType);
  if (value->GetValue() > UINT16_MAX) return write.Refuse(ErrorCode::valueOutOfRange);
  port.EditPendingBbmdConfiguration().fdSubscriptionLifetime = static_cast<uint16_t>(value->GetValue());
  return PropertyResult::served;
}

}  // namespace

bool IsIpv6BbmdNetworkPortProperty(PropertyId property) {
  using enum PropertyId;
  return property == bacnetIpv6Mode || property == bbmdAcceptFdRegistrations ||
         property == bbmdBroadcastDistributionTable || property == bbmdForeignDeviceTable ||
         property == fdBbmdAddress || property == fdSubscriptionLifetime;
}

PropertyResult GetIpv6BbmdNetworkPortProperty(const ObjectContext& context, const Port& port,
                                              const PropertyRead& read) {
  if (read.arrayIndex) return read.Refuse(ErrorCode::propertyIsNotAnArray);
  if (read.property != PropertyId::bbmdForeignDeviceTable) return port.GetNetworkPortProperty(read);
  read.value.SetValid(true);
  const BACnetDataLinkIPv6* link = GetIpv6DataLinkForNetworkPort(context.device, context.GetInstance());
  if (!link) return PropertyResult::served;
  for (const BACnetDataLinkIPv6::ForeignDevice& entry : link->GetForeignDeviceTable()) {
    if (read.Answer<BACnetFDTEntry>(entry.address, entry.timeToLive, link->GetRemainingSeconds(entry)).IsFailed()) {
      return Abort(read.error, AbortReason::outOfResources,
                   "Failed to insert FDT entry (allocation or insert failure)");
    }
  }
  return PropertyResult::served;
}

PropertyResult SetIpv6BbmdNetworkPortProperty(const ObjectContext& context, Port& port, const PropertyWrite& write) {
  using enum PropertyId;
  if (write.arrayIndex) return write.Refuse(ErrorCode::propertyIsNotAnArray);
  if (write.property == bbmdForeignDeviceTable) return write.Refuse(ErrorCode::writeAccessDenied);
  if (!RequireReinitializeDevice(context, write)) return PropertyResult::failed;
  if (write.property == bacnetIpv6Mode) return WriteMode(port, write);

  // The others belong to one mode each. A pending mode counts, so that one activation brings the whole change.
  const IPMode portMode = port.GetBbmdConfiguration().mode;
  if (portMode == IPMode::bbmd) {
    if (write.property == bbmdAcceptFdRegistrations) return WriteAcceptFdRegistrations(port, write);
    if (write.property == bbmdBroadcastDistributionTable) return WriteBroadcastDistributionTable(context, port, write);
  } else if (portMode == IPMode::foreign) {
    if (write.property == fdBbmdAddress) return WriteFdBbmdAddress(port, write);
    if (write.property == fdSubscriptionLifetime) return WriteFdSubscriptionLifetime(port, write);
  }
  return write.Refuse(ErrorCode::writeAccessDenied);
}

}  // namespace QVRBACnetStack
