/*
 * Keeps the values of a network port in two layers: those in force, and those in pending_ that
 * wait for activation. Outside reads and writes are handed to the device's port functions, while
 * GetNetworkPortProperty answers from the stored values alone and shows a pending network number
 * before the one in force. Setters check a value before they store it. Some checks look at other
 * members, so the protocol level has to be set before the reference port, and the network number
 * before its quality.
 */
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

#include <array>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/enums/EventEnums.h"
#include "stack/objects/ports/PortAnswers.h"

namespace QVRBACnetStack {
namespace {

constexpr NetworkType kRemovedNetworkType{8};
constexpr NetworkType kFirstProprietaryNetworkType{64};
constexpr size_t kMaxHostNPortLength = 1476;

}  // namespace

// The read value takes ownership of what is inserted, so each entry is cloned and the port keeps
// its own table. The first refused insertion ends the read with an outOfMemory error.
static PropertyResult AnswerRoutingTable(const PropertyRead& read, const std::vector<BACnetRouterEntry>& entries) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetStackNetworkPortBase::GetNetworkPortProperty">;
  for (const BACnetRouterEntry& entry : entries) {
    if (read.value.InsertObjectAndTakeControl(entry.Clone())) continue;
    Here().Error("failed to clone/insert a routingTable entry");
    return Error(read.error, ErrorClass::resources, ErrorCode::outOfMemory);
  }
  // An empty table inserts nothing, and this mark still makes the answer a valid, empty list.
  read.value.SetValid(true);
  return PropertyResult::served;
}

// The order of the chain matters: SetReferencePort looks at the protocol level, and
// SetNetworkNumberQuality at the number. A refusal is only logged, so the object exists either
// way. With number 0 the quality argument is skipped, since SetNetworkNumber has already made the
// quality unknown.
BACnetStackNetworkPortBase::BACnetStackNetworkPortBase(NetworkType type, const NetworkPortParameters& parameters) {
  if (!SetNetworkType(type, Log())) {
    Log().Error("failed to set network type");
  } else if (!SetProtocolLevel(parameters.protocolLevel, Log())) {
    Log().Error("failed to set protocol level");
  } else if (!SetReferencePort(parameters.referencePort, Log())) {
    Log().Error("failed to set reference port");
  } else if (!SetNetworkNumber(parameters.networkNumber)) {
    Log().Error("failed to set network number");
  } else if (networkNumber_ != 0 && !SetNetworkNumberQuality(parameters.networkNumberQuality)) {
    Log().Error("failed to set network number quality");
  }
}

PropertyResult BACnetStackNetworkPortBase::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  return ReadNetworkPortProperty(context, read);
}

PropertyResult BACnetStackNetworkPortBase::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  return WriteNetworkPortProperty(context, write);
}

void BACnetStackNetworkPortBase::OnObjectRenumbered(BACnetDBDevice& device, BACnetObjectIdentifier,
                                                    BACnetObjectIdentifier to) {
  // The new identifier must already lead to this state in the device; the renumbering of another
  // object leaves the port alone. Only the two links are dropped, and other pending values stay.
  if (device.FindState(to) != this) return;
  pending_.acceptFdRegistrationsLink.reset();
  pending_.broadcastDistributionTableLink.reset();
}

PropertyResult BACnetStackNetworkPortBase::GetNetworkPortProperty(const PropertyRead& read) const {
  using enum PropertyId;
  switch (read.property) {
    case changesPending:
      return AnswerAs<BACnetPrimitiveBOOL>(read, HasPendingChanges());
    // A command is carried out while it is written, unless the host takes longer and says so (clause 12.56).
    case command:
      return AnswerAs<BACnetNetworkPortCommand>(read, commandInProgress_);
    // With 5 in force and 7 pending this reads 7, and the quality below reads configured. Both
    // follow the pending number, so that the pair agrees.
    case networkNumber:
      return AnswerAs<BACnetPrimitiveUINT>(read, GetEffectiveNetworkNumber());
    case networkNumberQuality:
      return AnswerAs<BACnetNetworkNumberQuality>(read, GetEffectiveNetworkNumberQuality());
    case networkType:
      return AnswerAs<BACnetNetworkType>(read, networkType_);
    case protocolLevel:
      return AnswerAs<BACnetProtocolLevel>(read, protocolLevel_);
    case referencePort:
      return AnswerAs<BACnetPrimitiveUINT>(read, referencePort_);
    case routingTable:
      return AnswerRoutingTable(read, routingTable_);
    case commandValidationResult:
      return AnswerWith(read, commandValidationResult_.Clone());
    case deviceAddressProxyEnable:
      return AnswerAs<BACnetPrimitiveBOOL>(read, deviceAddressProxy_.enable);
    case deviceAddressProxyTimeout:
      return AnswerAs<BACnetPrimitiveUINT>(read, deviceAddressProxy_.timeout);
    // Declined tells the caller that the property is not held here, which is not an error.
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackNetworkPortBase::SetNetworkPortProperty(const PropertyWrite& write) {
  // An invalid value only adds a log line; each write is declined, valid or not.
  if (!write.value.IsValid()) Log().Error("value is not valid");
  return PropertyResult::declined;
}

bool BACnetStackNetworkPortBase::SetNetworkType(NetworkType type, const LogSite& site) {
  // Type 8 lies below the upper limit that is checked last, so it needs a test of its own.
  if (type == kRemovedNetworkType) {
    return site.Error("network type 8 (non-bacnet) was removed in version 1 revision 18");
  }
  // Tested before the reserved range, because 64 and above would also exceed secureConnect and be
  // logged with the wrong reason.
  if (type >= kFirstProprietaryNetworkType) return site.Error("values between 64 and 255 are for vendor proprietary");
  if (type > NetworkType::secureConnect) return site.Error("values between 12 and 63 are reserved for use by Ashrae");
  networkType_ = type;
  return true;
}

bool BACnetStackNetworkPortBase::SetProtocolLevel(ProtocolLevel level, const LogSite& site) {
  if (level > ProtocolLevel::nonBacnetApplication) return site.Error("invalid protocolLevel value");
  protocolLevel_ = level;
  return true;
}

bool BACnetStackNetworkPortBase::SetReferencePort(uint32_t instance, const LogSite& site) {
  // A physical port refers to no other, so it accepts only 4194303: instance 3 is refused here,
  // but accepted at another level. 4194304 is refused at every level.
  if (protocolLevel_ == ProtocolLevel::physical && instance != BACnetObjectIdentifier::kNoInstance) {
    return site.Error("protocolLevel=physical requires referencePort=4194303");
  }
  if (instance > BACnetObjectIdentifier::kNoInstance) {
    return site.Error("referencePort=[%u] is not a Network Port instance number or 4194303", instance);
  }
  referencePort_ = instance;
  return true;
}

bool BACnetStackNetworkPortBase::SetNetworkNumber(uint16_t number) {
  if (number > kMaxNetworkNumber) return Log().Error("invalid networkNumber, cannot be the broadcast value 65535");
  networkNumber_ = number;
  // Keeps the rule that an unknown number has an unknown quality. A nonzero number leaves the
  // quality as it was, for the caller to set afterwards.
  if (number == 0) networkNumberQuality_ = NetworkNumberQuality::unknown;
  return true;
}

bool BACnetStackNetworkPortBase::SetNetworkNumberQuality(NetworkNumberQuality quality) {
  if (quality > NetworkNumberQuality::configured) return Log().Error("invalid networkNumberQuality");
  if (networkNumber_ == 0 && quality != NetworkNumberQuality::unknown) {
    return Log().Error("networkNumberQuality cannot be non-unknown while networkNumber is 0");
  }
  networkNumberQuality_ = quality;
  return true;
}

NetworkNumberQuality BACnetStackNetworkPortBase::GetEffectiveNetworkNumberQuality() const {
  // A pending number brings its own quality: 12 gives configured and 0 gives unknown, whatever
  // quality is stored.
  if (!pending_.networkNumber) return networkNumberQuality_;
  return *pending_.networkNumber == 0 ? NetworkNumberQuality::unknown : NetworkNumberQuality::configured;
}

void BACnetStackNetworkPortBase::SetRoutingTable(std::vector<BACnetRouterEntry> entries) {
  routingTable_ = std::move(entries);
  // Kept apart from the entries, so that a table set to empty differs from one that was not set.
  routingTableSet_ = true;
}

bool BACnetStackNetworkPortBase::SetCommandValidationResult(const BACnetHealth& result) {
  std::optional<BACnetHealth> copy;
  // Comparing validity catches a copy that came out incomplete although the allocation step
  // reported success. The stored record is replaced only after both tests.
  if (!TryAllocate([&] { copy.emplace(result); }) || copy->IsValid() != result.IsValid()) {
    return Log().Error("Out of memory keeping the Command_Validation_Result");
  }
  commandValidationResult_ = std::move(*copy);
  return true;
}

bool BACnetStackNetworkPortBase::SetDeviceAddressProxyTimeout(uint16_t seconds) {
  // Accepts 1 to 300 seconds; 0 and 301 are refused.
  if (seconds == 0 || seconds > DeviceAddressProxySettings::kMaxTimeout) {
    return Log().Error("invalid Device_Address_Proxy_Timeout");
  }
  deviceAddressProxy_.timeout = seconds;
  return true;
}

void BACnetStackNetworkPortBase::ResetStoredValues() {
  routingTable_.clear();
  routingTableSet_ = false;
  fdRegistrationRenewalFailed_ = false;
  commandValidationResult_.Reset();
  commandInProgress_ = NetworkPortCommand::idle;
  deviceAddressProxy_ = {};
  // Clears the shared pending values directly, without DiscardOwnPendingChanges, so those that a
  // subclass keeps itself are not touched here.
  pending_ = {};
}

void BACnetStackNetworkPortBase::DiscardPendingChanges() {
  // The subclass goes first because its outcome decides about the shared values. For a port
  // without pending values of its own, the shared ones are always cleared.
  DiscardOwnPendingChanges();
  // A subclass that memory kept from taking back its own changes keeps them pending, and so are these.
  if (!HasOwnPendingChanges()) pending_ = {};
}

bool BACnetStackNetworkPortBase::SetPendingNetworkNumber(uint16_t number) {
  if (number > kMaxNetworkNumber) {
    return Log().Error("invalid pending networkNumber, cannot be the broadcast value 65535");
  }
  // The number in force stays until activation. A pending 0 is a real change to unknown, distinct
  // from having none pending.
  pending_.networkNumber = number;
  return true;
}

bool BACnetStackNetworkPortBase::ActivatePendingNetworkNumber() {
  if (!pending_.networkNumber) return false;
  // The quality is worked out while the number is still pending; after the reset the call would
  // return the old quality. From 0 and unknown, a pending 12 leads to configured and 12.
  networkNumberQuality_ = GetEffectiveNetworkNumberQuality();
  networkNumber_ = *pending_.networkNumber;
  pending_.networkNumber.reset();
  return true;
}

bool BACnetStackNetworkPortBase::SetPendingHostNPort(PropertyId property, const BACnetHostNPort& value) {
  std::array<uint8_t, kMaxHostNPortLength> room;
  BACnetStackErrorContainer error;
  // The encoding is only a trial for size and validity, and its octets are thrown away.
  if (value.Encode(room, error) == 0) return false;
  // The entry is made, and its copy checked, before the store changes: a copy that memory could not hold is refused.
  decltype(pending_.hostNPorts) made;
  if (!TryAllocate([&] { made.emplace(property, value); }) || made.begin()->second.IsValid() != value.IsValid()) {
    return Log().Error("Out of memory keeping the pending %s", NameOf(property).c_str());
  }
  // Inserting does not replace an entry with the same key, so the old one goes first. The
  // extracted node already holds the checked copy, which is moved over without being copied again.
  pending_.hostNPorts.erase(property);
  pending_.hostNPorts.insert(made.extract(made.begin()));
  return true;
}

bool BACnetStackNetworkPortBase::SetPendingBbmdBroadcastDistributionTable(PendingBroadcastDistributionTable table) {
  constexpr size_t kEntryLength = PendingBroadcastDistributionTable::kEntryLength;
  // The entries are one flat run of octets, so whole entries are required before the count is
  // used. For three entries, the own index may be 0 to 2, and there are either no host names or
  // exactly three. An empty table passes only without an index and without names.
  if (table.entries.size() % kEntryLength != 0) {
    return Log().Error("pending bbmdBroadcastDistributionTable is %zu octets, not whole %zu-octet entries",
                       table.entries.size(), kEntryLength);
  }
  if (table.ownEntryIndex && *table.ownEntryIndex >= table.GetCount()) {
    return Log().Error("pending bbmdBroadcastDistributionTable host index %u is outside its %zu entries",
                       *table.ownEntryIndex, table.GetCount());
  }
  if (!table.hostNames.empty() && table.hostNames.size() != table.GetCount()) {
    return Log().Error("pending bbmdBroadcastDistributionTable has %zu host names for %zu entries",
                       table.hostNames.size(), table.GetCount());
  }
  pending_.broadcastDistributionTable = std::move(table);
  return true;
}

Reliability BACnetStackNetworkPortBase::GetOwnReliability(const ObjectContext&) const {
  // The flag stays up until SetFdRegistrationRenewalFailed lowers it or ResetStoredValues clears
  // it.
  return fdRegistrationRenewalFailed_ ? Reliability::renewFdRegistrationFailure : Reliability::noFaultDetected;
}

}  // namespace QVRBACnetStack
