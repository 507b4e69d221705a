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

// Every refusal is logged once, as one of the device's Network Port write.
using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetIpv6BbmdNetworkPortProperty">;

// Nothing unless a peer could be reached there.
std::optional<Port::Address> MakeUnicastAddress(Octets ipAddress, uint16_t udpPort) {
  // The length test comes first, so the unicast test and MakeAddress get exactly 16 octets. Port 0
  // is refused along with the wrong length, because a peer can't be addressed there. A multicast
  // address such as ff02::1 has the right length but fails the next test.
  if (ipAddress.size() != BACnetHostAddress::kIpv6Length || udpPort == 0) return std::nullopt;
  if (!IsIpv6Unicast(ipAddress)) return std::nullopt;
  return Port::MakeAddress(ipAddress, udpPort);
}

// Like the other writers here, this one finishes its checks before it asks for the pending
// configuration, so a refused value leaves earlier pending changes as they were. The accepted
// value waits there until ActivatePendingIpv6BbmdConfiguration runs during an activation.
PropertyResult WriteMode(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "unable to extract the bacnetIpv6Mode");
  }
  // Brace initialization doesn't allow a narrowing conversion, so the number as written reaches
  // the range check. The comparison relies on bbmd being the highest BACnetIPMode: 2 passes and 3
  // is refused.
  const IPMode mode{value->GetValue()};
  if (mode > IPMode::bbmd) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "bacnetIpv6Mode %u is not a BACnetIPMode", static_cast<unsigned>(mode));
  }
  // A null result means that there is no room for a pending configuration. The write then ends in
  // an abort, and no mode is stored.
  Port::BbmdConfiguration* pending = port.EditPendingBbmdConfiguration();
  if (!pending) return Abort(write.error, AbortReason::outOfResources);
  pending->mode = mode;
  return PropertyResult::served;
}

PropertyResult WriteAcceptFdRegistrations(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "unable to extract the bbmdAcceptFdRegistrations");
  }
  Port::BbmdConfiguration* pending = port.EditPendingBbmdConfiguration();
  if (!pending) return Abort(write.error, AbortReason::outOfResources);
  pending->acceptFdRegistrations = value->GetValue();
  return PropertyResult::served;
}

}  // namespace

// Replaces the whole pending table with the written list. Entries are checked and collected in a
// local vector first, so a bad entry at index 3 discards the three good ones before it and leaves
// the pending table alone. An empty list is valid: the loop doesn't run, and the pending table
// becomes empty.
static PropertyResult WriteBroadcastDistributionTable(const ObjectContext& context, Port& port,
                                                      const PropertyWrite& write) {
  const auto ownAddress = GetIpv6NetworkPortOwnAddress(context.device, context.GetInstance(), context.callbacks);
  std::vector<Port::Address> table;
  for (size_t index = 0; index < write.value.GetSize(); ++index) {
    const auto* entry = write.value.GetAs<BACnetBDTEntry>(index);
    if (!entry) {
      return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                   "BBMD_Broadcast_Distribution_Table value at index=[%zu] is not a BACnetBDTEntry", index);
    }
    const auto peer = MakeUnicastAddress(entry->GetBbmdIpAddress(), entry->GetPort());
    // A broadcast mask belongs to BACnet/IPv4 tables, so here its length has to be 0. The peer
    // test comes first because the lines below dereference the optional.
    if (!peer || entry->GetBroadcastMaskLength() != 0) {
      return Error(
          {write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
          "BDTEntry at index=[%zu] is not a unicast 16-octet ip-address host and a port without a broadcast-mask",
          index);
    }
    // A BBMD forwards broadcasts to the peers in this table, so an entry for itself would send
    // them back to where they came from.
    if (peer == ownAddress) {
      return Error({write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                   "BDTEntry at index=[%zu] is this BBMD's own address", index);
    }
    // Duplicates are dropped without an error, and before the size check. A list with one entry
    // more than kMaxTableEntries is therefore accepted when one of its entries is a repeat.
    if (std::ranges::count(table, *peer) != 0) continue;
    if (table.size() == Port::BbmdConfiguration::kMaxTableEntries) {
      return Error({write.error, Here()}, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty,
                   "bbmdBroadcastDistributionTable holds at most %zu entries",
                   Port::BbmdConfiguration::kMaxTableEntries);
    }
    // Running out of memory while the vector grows becomes an abort answer to the peer, with the
    // pending table still unchanged.
    if (!TryAllocate([&] { table.push_back(*peer); })) return AbortOutOfMemory({write.error, Here()});
  }
  // The pending configuration is requested only after the last entry has passed, so a refused list
  // doesn't create one.
  Port::BbmdConfiguration* pending = port.EditPendingBbmdConfiguration();
  if (!pending) return Abort(write.error, AbortReason::outOfResources);
  pending->broadcastDistributionTable = std::move(table);
  return PropertyResult::served;
}

namespace {

// The host "none" clears the address.
PropertyResult WriteFdBbmdAddress(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetHostNPort>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "unable to extract the fdBbmdAddress");
  }
  // The result is empty both for a host that is unusable and for the host "none". The next test
  // tells them apart: "none" is let through whatever port came with it, and anything else without
  // a usable address is refused.
  const auto bbmd = MakeUnicastAddress(value->GetHost().GetIpAddress(), value->GetPort());
  if (!bbmd && !value->GetHost().IsNone()) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "fdBbmdAddress is not a unicast 16-octet ip-address host with a port, nor no host");
  }
  Port::BbmdConfiguration* pending = port.EditPendingBbmdConfiguration();
  if (!pending) return Abort(write.error, AbortReason::outOfResources);
  // For the host "none" this stores an empty optional, which is how the configuration says that
  // there is no BBMD to register with.
  pending->fdBbmdAddress = bbmd;
  return PropertyResult::served;
}

PropertyResult WriteFdSubscriptionLifetime(Port& port, const PropertyWrite& write) {
  const auto* value = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!value) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "unable to extract the fdSubscriptionLifetime");
  }
  // The check has to precede the cast to 16 bits. 65535 is stored as it is, while 65536 would
  // become 0 if it got as far as the cast.
  if (value->GetValue() > UINT16_MAX) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "value for fdSubscriptionLifetime is greater than 65535");
  }
  Port::BbmdConfiguration* pending = port.EditPendingBbmdConfiguration();
  if (!pending) return Abort(write.error, AbortReason::outOfResources);
  pending->fdSubscriptionLifetime = static_cast<uint16_t>(value->GetValue());
  return PropertyResult::served;
}

}  // namespace

// A property added here also needs a branch in the setter below. Without one, a write of it ends
// in the final write-access-denied.
bool IsIpv6BbmdNetworkPortProperty(PropertyId property) {
  using enum PropertyId;
  return property == bacnetIpv6Mode || property == bbmdAcceptFdRegistrations ||
         property == bbmdBroadcastDistributionTable || property == bbmdForeignDeviceTable ||
         property == fdBbmdAddress || property == fdSubscriptionLifetime;
}

PropertyResult GetIpv6BbmdNetworkPortProperty(const ObjectContext& context, const Port& port,
                                              const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetIpv6BbmdNetworkPortProperty">;
  // The tables are lists and not arrays, so an index is refused for them as well.
  if (read.arrayIndex) return read.Refuse(ErrorCode::propertyIsNotAnArray);
  if (read.property != PropertyId::bbmdForeignDeviceTable) return port.GetNetworkPortProperty(read);
  // The value is marked valid before any entry is added, so that a port without a data link, or
  // with no registered devices, answers with an empty list and not with an error.
  read.value.SetValid(true);
  const BACnetDataLinkIPv6* link = GetIpv6DataLinkForNetworkPort(context.device, context.GetInstance());
  if (!link) return PropertyResult::served;
  // The foreign device table isn't configuration. It lives in the data link, and the remaining
  // seconds are worked out for each entry at the time of the read.
  for (const BACnetDataLinkIPv6::ForeignDevice& entry : link->GetForeignDeviceTable()) {
    if (!read.value.Emplace<BACnetFDTEntry>(entry.address, entry.timeToLive, link->GetRemainingSeconds(entry))) {
      return Abort({read.error, Here()}, AbortReason::outOfResources,
                   "Failed to insert FDT entry (allocation or insert failure)");
    }
  }
  return PropertyResult::served;
}

// Refusals that hold in any mode come first: an array index, the read-only table, and a peer that
// could not activate the change. Only then does the mode decide.
PropertyResult SetIpv6BbmdNetworkPortProperty(const ObjectContext& context, Port& port, const PropertyWrite& write) {
  using enum PropertyId;
  const auto number = static_cast<unsigned>(write.property);
  if (write.arrayIndex) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::propertyIsNotAnArray,
                 "networkPort property %u is not an array", number);
  }
  if (write.property == bbmdForeignDeviceTable) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::writeAccessDenied,
                 "bbmdForeignDeviceTable is not writable");
  }
  if (!RequireReinitializeDevice(context, write, nullptr, Here())) return PropertyResult::failed;
  // The mode is handled before the mode test below, since it has to be writable in whichever mode
  // the port is.
  if (write.property == bacnetIpv6Mode) return WriteMode(port, write);

  // The others belong to one mode each. A pending mode counts, so that one activation brings the whole change.
  const IPMode portMode = port.GetBbmdConfiguration().mode;
  // The order of writes matters. On a port in normal mode, a write of foreign to bacnetIpv6Mode
  // makes fdBbmdAddress writable at once, before any activation. With the two writes swapped, the
  // address is refused.
  if (portMode == IPMode::bbmd) {
    if (write.property == bbmdAcceptFdRegistrations) return WriteAcceptFdRegistrations(port, write);
    if (write.property == bbmdBroadcastDistributionTable) return WriteBroadcastDistributionTable(context, port, write);
  } else if (portMode == IPMode::foreign) {
    if (write.property == fdBbmdAddress) return WriteFdBbmdAddress(port, write);
    if (write.property == fdSubscriptionLifetime) return WriteFdSubscriptionLifetime(port, write);
  }
  // Reached in normal mode, and for a property that belongs to the other mode, such as
  // fdBbmdAddress on a BBMD.
  return Error({write.error, Here()}, ErrorClass::property, ErrorCode::writeAccessDenied,
               "networkPort %u: property %u is not writable in bacnetIpv6Mode %u", context.GetInstance(), number,
               static_cast<unsigned>(portMode));
}

}  // namespace QVRBACnetStack
