/*
 * Reads and writes the Network Port properties that concern a BBMD or a foreign device
 * registration on a BACnet/IPv4 data link. Reads are built from the link's current state. A
 * written broadcast distribution table does not change the link: it is checked, freed of
 * duplicates, searched for this BBMD's own entry and then kept on the port object as pending.
 * RecordBbmdActivationDataLink notes in a step of its own which link a pending value belongs to.
 */
#include "stack/logic/BbmdProperties.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/types/tables/BACnetBDTEntry.h"
#include "stack/types/tables/BACnetFDTEntry.h"

namespace QVRBACnetStack {
namespace {

using Table = std::vector<BACnetBVLLBDTEntry>;

// Must have returned true before GetBBMD is used on a link. It logs the reason itself, so callers
// only have to decline.
bool HasBBMD(const BACnetDataLinkIPv4& link, const LogSite& site = {}) {
  if (!link.IsBBMD()) return site.Error("DataLink has not been setup as a BBMD");
  return true;
}

std::unique_ptr<BACnetBDTEntry> ToPropertyValue(const BACnetBVLLBDTEntry& entry) {
  const Octets mask = entry.GetDistributionMask();
  // The name takes precedence over an address the entry may also hold, so a host written by name
  // reads back by name.
  if (entry.HasHostName()) {
    return BACnetBDTEntry::CreateWithBbmdAddressName(entry.GetHostName(), entry.GetHostPort(), mask);
  }
  const BIpAddress& address = entry.GetHostIpAddress();
  auto made = TryMake<BACnetBDTEntry>(Octets(address).first(kIpv4HostLength), PortOf(address), mask);
  // An entry whose octets memory could not hold is no entry.
  if (made && !made->IsValid()) made.reset();
  return made;
}

}  // namespace

static PropertyResult BuildNetworkPortBbmdBroadcastDistributionTable(const BACnetDataLinkIPv4& link,
                                                                     const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::BuildNetworkPortBbmdBroadcastDistributionTable">;
  // Declining lets GetProperty go on to the host and the stored value for a link that is not a
  // BBMD.
  if (!HasBBMD(link, Here())) return PropertyResult::declined;
  for (const BACnetBVLLBDTEntry& entry : link.GetBBMD().GetBroadcastDistributionTable()) {
    if (!read.value.InsertObjectAndTakeControl(ToPropertyValue(entry))) {
      return Abort({read.error, Here()}, AbortReason::other,
                   "Failed to insert BDT entry (allocation or insert failure)");
    }
  }
  // Matters for an empty table: the loop then inserts nothing, and no other line here marks the
  // value valid.
  read.value.SetValid(true);
  return PropertyResult::served;
}

static PropertyResult BuildNetworkPortBbmdForeignDeviceTable(const BACnetDataLinkIPv4& link, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::BuildNetworkPortBbmdForeignDeviceTable">;
  if (!HasBBMD(link, Here())) return PropertyResult::declined;
  for (const BACnetBVLLFDTEntry& entry : link.GetBBMD().GetForeignDeviceTable()) {
    // Carries both the lifetime that was granted and what is left of it, so the answer is a
    // snapshot taken at the time of the read.
    if (!read.value.Emplace<BACnetFDTEntry>(entry.GetIpAddress(), entry.GetTimeToLive(),
                                            entry.GetRemainingTimeToLive())) {
      return Abort({read.error, Here()}, AbortReason::other,
                   "Failed to insert FDT entry (allocation or insert failure)");
    }
  }
  // Needed, as for the other table, so that no registrations reads as an empty list.
  read.value.SetValid(true);
  return PropertyResult::served;
}

// A written table

static bool HasIpv4HostAndMask(const BACnetBDTEntry& element) {
  // Applies to named hosts as well: a valid name with a 16-octet mask is refused here. An entry
  // given by address also needs exactly four host octets.
  if (element.GetBroadcastMaskLength() != kIpv4HostLength) return false;
  if (!element.HasBbmdHostName()) return element.GetBbmdIpAddressLength() == kIpv4HostLength;
  const std::string_view name = element.GetBbmdHostName();
  // The size of a string_view counts an embedded NUL like any other character, so the length
  // limits would not catch one and it is searched for separately.
  return element.GetBbmdHostNameEncoding() == CharacterSet::utf8 && !name.empty() &&
         name.size() <= BACnetBVLLBDTEntry::kMaxHostNameLength && name.find('\0') == std::string_view::npos;
}

// Has to pass before CollectDistinctEntries, which dereferences the elements without testing them.
// An empty list passes.
static bool CheckElements(const BACnetAbstractSyntaxType& list) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SetGeneratedBBMDPropertyValueToDataLink">;
  for (size_t index = 0; index < list.GetSize(); ++index) {
    const auto* element = list.GetAs<BACnetBDTEntry>(index);
    if (!element || !element->IsValid()) return Here().Error("BDTEntry at index=[%zu] is not valid", index);
    if (!HasIpv4HostAndMask(*element)) {
      return Here().Error(
          "BDTEntry at index=[%zu] is not a 4-octet ip-address or host-name host with a 4-octet broadcast mask", index);
    }
  }
  return true;
}

// There is no resolver: a name has an address only if it spells one.
static std::optional<BACnetBVLLBDTEntry> ToTableEntry(const BACnetBDTEntry& element) {
  // Expects an element that HasIpv4HostAndMask has accepted, since the address is taken apart as
  // four octets.
  const uint16_t port = element.GetPort();
  BACnetBVLLBDTEntry entry;
  entry.SetDistributionMask(element.GetBroadcastMask());
  if (!element.HasBbmdHostName()) {
    entry.SetHostIpAddress(MakeBIpAddress(HostOf(element.GetBbmdIpAddress()), port));
    return entry;
  }
  if (!entry.SetHostName(element.GetBbmdHostName(), port)) return std::nullopt;
  // A name that spells an address gives an entry with both, so FindEntry can match it by address.
  // Any other name stays unresolved and is passed over there.
  if (const auto host = BACnetBVLLBDTEntry::ParseIpv4Address(element.GetBbmdHostName())) {
    entry.SetHostIpAddress(MakeBIpAddress(HostOf(*host), port));
  }
  return entry;
}

// Of entries for the same BBMD with the same mask, the first stays.
static bool CollectDistinctEntries(const BACnetAbstractSyntaxType& list, Table& table) {
  for (size_t index = 0; index < list.GetSize(); ++index) {
    std::optional<BACnetBVLLBDTEntry> entry = ToTableEntry(*list.GetAs<BACnetBDTEntry>(index));
    if (!entry) return false;
    const auto isSame = [&](const BACnetBVLLBDTEntry& earlier) { return earlier.IsSameEntry(*entry); };
    // Positions from here on refer to this table and not to the written list: A, A, B becomes A,
    // B, and B moves from index 2 to index 1.
    if (std::ranges::none_of(table, isSame)) table.push_back(std::move(*entry));
  }
  return true;
}

// With any mask, unless one is given.
static std::optional<uint16_t> FindEntry(const Table& table, const BIpAddress& address,
                                         std::optional<Ipv4Address> mask = {}) {
  const auto found = std::ranges::find_if(table, [&](const BACnetBVLLBDTEntry& entry) {
    // An unresolved entry has no address to compare, so it cannot be taken for this BBMD's own.
    return entry.IsResolved() && entry.GetHostIpAddress() == address && (!mask || entry.GetDistributionMask() == mask);
  });
  if (found == table.end()) return std::nullopt;
  return static_cast<uint16_t>(found - table.begin());
}

// False for a table that must have an entry for this BBMD and has none.
static bool FindOwnEntry(const Table& table, const std::optional<BIpAddress>& portAddress,
                         const BACnetBVLLBDTEntry* current, std::optional<uint16_t>& index) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SetGeneratedBBMDPropertyValueToDataLink">;
  // With neither a port address nor a current entry there is nothing to search for. Only an empty
  // table is then accepted, and index stays unset.
  if (!portAddress && !current) {
    if (table.empty()) return true;
    return Here().Error(
        "Rejected Broadcast_Distribution_Table write: neither the port's own address nor a current host entry "
        "identifies this BBMD's entry");
  }
  // The current mask is tried first to tell apart entries that share an address. If the table
  // holds the port's address with masks M1 and M2 and the current entry has M2, index becomes 1,
  // not 0.
  if (current)
    index = FindEntry(table, portAddress.value_or(current->GetHostIpAddress()), current->GetDistributionMask());
  // The second try accepts any mask, so a write may change the mask of the own entry. It needs the
  // port's address: when only the current entry is known, a list that changes its mask is
  // rejected.
  if (!index && portAddress) index = FindEntry(table, *portAddress);
  // An empty table also fails here once either source identifies this BBMD, because no entry can
  // match.
  if (index) return true;
  return Here().Error(
      "Rejected Broadcast_Distribution_Table write: the replacement list omits this BBMD's own host entry");
}

static void AppendEntries(const Table& table, PendingBroadcastDistributionTable& pending) {
  for (const BACnetBVLLBDTEntry& entry : table) {
    // The port of a name without an address has no other place to wait.
    const BIpAddress address = entry.IsResolved() ? entry.GetHostIpAddress() : MakeBIpAddress(0, entry.GetHostPort());
    // Each entry adds ten octets, four of host, two of port and four of mask, so the entry at
    // index 2 starts at octet 20.
    pending.entries.insert(pending.entries.end(), address.begin(), address.end());
    std::ranges::copy(entry.GetDistributionMask(), std::back_inserter(pending.entries));
    // Added for each entry, named or not, to keep hostNames in step with the octets: the same
    // index means the same entry in both.
    pending.hostNames.emplace_back(entry.GetHostName());
  }
}

static std::optional<BIpAddress> ReadPortAddress(BACnetDBDevice& device, uint32_t port,
                                                 const BACnetStackCallbacks& callbacks) {
  BIpAddress address{};
  // An address that cannot be read is not an error in itself; FindOwnEntry then relies on the
  // current host entry alone.
  if (!BACnetBusinessLogic::ReadNetworkPortIpAddressAndPort(device, port, callbacks, address)) return std::nullopt;
  return address;
}

static PropertyResult SetPendingTable(const BACnetBBMD& bbmd, BACnetDBDevice& device,
                                      const BACnetStackCallbacks& callbacks, uint32_t instance,
                                      const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SetGeneratedBBMDPropertyValueToDataLink">;
  // The table is built and checked in locals and reaches the port only in the last step, so a
  // write rejected by an earlier check leaves the port's pending table as it was.
  Table table;
  if (!CheckElements(write.value) || !CollectDistinctEntries(write.value, table)) {
    return write.Refuse(ErrorCode::valueOutOfRange);
  }
  // Checked after duplicates are gone, so only distinct entries count towards the limit.
  if (table.size() > BACnetBBMD::kMaxBroadcastDistributionTableEntries) {
    return Error({write.error, Here()}, ErrorClass::resources, ErrorCode::noSpaceForObject,
                 "Rejected Broadcast_Distribution_Table write: %zu entries exceed "
                 "STACK_OPTION_MAX_BROADCAST_DISTRIBUTION_TABLE_ENTRIES=%zu",
                 table.size(), BACnetBBMD::kMaxBroadcastDistributionTableEntries);
  }
  PendingBroadcastDistributionTable pending;
  // Fills ownEntryIndex as a position in table. AppendEntries must keep the same order, or the
  // index would point to another entry.
  if (!FindOwnEntry(table, ReadPortAddress(device, instance, callbacks), bbmd.FindHostBDTEntry(),
                    pending.ownEntryIndex)) {
    return write.Refuse(ErrorCode::valueOutOfRange);
  }

  auto* port = device.FindState<BACnetStackNetworkPortBase>(instance);
  if (!port) {
    return Error({write.error, Here()}, ErrorClass::object, ErrorCode::unknownObject, "networkPort %u does not exist",
                 instance);
  }
  if (!callbacks.CallbackReinitializeDevice) {
    return Abort({write.error, Here()}, AbortReason::other,
                 "CallbackReinitializeDevice does not exist, a written bbmdBroadcastDistributionTable could never be "
                 "activated");
  }
  AppendEntries(table, pending);
  // Gives up the contents of pending, which must not be used after this call.
  if (port->SetPendingBbmdBroadcastDistributionTable(std::move(pending))) return PropertyResult::served;
  return Error(write.error, ErrorClass::device, ErrorCode::internalError);
}

// Records a link by its position in the data link layer. The result is empty when the device has
// no interface or the link is not among the layer's links.
static std::optional<size_t> FindPosition(const BACnetDBDevice& device, const BACnetDataLinkIPv4* link) {
  if (!device.GetInterface()) return std::nullopt;
  const BACnetDataLinkLayer& layer = device.GetInterface()->GetDataLinkLayer();
  for (size_t position = 0; position < layer.GetIpv4DataLinkCount(); ++position) {
    if (layer.GetIpv4DataLink(position) == link) return position;
  }
  return std::nullopt;
}

BACnetDataLinkIPv4* GetIPv4DataLinkForNetworkPort(const BACnetDBDevice& device, BACnetDataLink* receivingLink,
                                                  BACnetObjectIdentifier object) {
  // The cast gives null when there is no receiving link or it is of another type, so the tests
  // below cover both.
  auto* receiving = dynamic_cast<BACnetDataLinkIPv4*>(receivingLink);
  if (object.GetObjectType() != ObjectType::networkPort) return receiving;
  const NetworkPortClaim claim{device.GetDeviceInstance(), object.GetInstance()};
  if (BACnetInterface* stack = device.GetInterface()) {
    // A link claimed by this port wins over the one the request came in on, so the port describes
    // its own link whichever way it is asked.
    if (BACnetDataLinkIPv4* claimed = stack->GetDataLinkLayer().FindIpv4DataLink(claim)) return claimed;
  }
  // The receiving link stands in only if it is unclaimed or claimed by this port. A request for
  // port 2 that arrives on a link claimed by port 1 gets null when port 2 has claimed none, and
  // not port 1's data.
  return receiving && (!receiving->IsClaimed() || receiving->IsClaimedBy(claim)) ? receiving : nullptr;
}

PropertyResult ReadBbmdProperty(const BACnetDataLinkIPv4& link, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::bbmdAcceptFdRegistrations:
      // A link that is not a BBMD answers FALSE here, where the two tables below decline.
      return read.Answer<BACnetPrimitiveBOOL>(link.IsBBMD() && link.GetAcceptFdRegistrations());
    case PropertyId::bbmdBroadcastDistributionTable:
      return BuildNetworkPortBbmdBroadcastDistributionTable(link, read);
    case PropertyId::bbmdForeignDeviceTable:
      return BuildNetworkPortBbmdForeignDeviceTable(link, read);
    default:
      return PropertyResult::declined;
  }
}

BACnetHostNPort GetFdBbmdAddress(const BACnetDataLinkIPv4* link) {
  // Covers a missing link too, so callers may pass null and still get a value they can encode.
  if (!link || !link->IsForeignDevice()) return BACnetHostNPort(uint16_t{0});
  const BIpAddress& address = link->GetForeignDeviceBbmdAddress();
  return {Octets(address).first(kIpv4HostLength), PortOf(address)};
}

PropertyResult SetGeneratedBBMDPropertyValueToDataLink(const BACnetDataLinkIPv4& link, BACnetDBDevice& device,
                                                       const BACnetStackCallbacks& callbacks,
                                                       BACnetObjectIdentifier object, const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SetGeneratedBBMDPropertyValueToDataLink">;
  // HasBBMD stands last because it logs an error; writes to other objects or properties are
  // declined without a log entry.
  if (object.GetObjectType() != ObjectType::networkPort ||
      write.property != PropertyId::bbmdBroadcastDistributionTable || !HasBBMD(link, Here())) {
    return PropertyResult::declined;
  }
  PropertyResult result = PropertyResult::failed;
  // SetPendingTable grows vectors, so it runs inside TryAllocate, which reports an allocation
  // failure as false. The lambda hands its outcome back through result, which counts only when the
  // call returns true.
  if (!TryAllocate([&] { result = SetPendingTable(link.GetBBMD(), device, callbacks, object.GetInstance(), write); })) {
    return AbortOutOfMemory({write.error, Here()});
  }
  return result;
}

void RecordBbmdActivationDataLink(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                                  const BACnetDataLinkIPv4* link) {
  // A missing object or one that is not a network port yields null, and nothing is recorded.
  auto* port = dynamic_cast<BACnetStackNetworkPortBase*>(device.FindState(object));
  if (!port) return;
  PendingPortValues& pending = port->GetPending();
  if (property == PropertyId::bbmdAcceptFdRegistrations) {
    // Each property keeps its own link because the two can be written separately. A link that is
    // not found overwrites an earlier position with an empty one.
    pending.acceptFdRegistrationsLink = FindPosition(device, link);
  } else if (property == PropertyId::bbmdBroadcastDistributionTable) {
    pending.broadcastDistributionTableLink = FindPosition(device, link);
  }
}

}  // namespace QVRBACnetStack
