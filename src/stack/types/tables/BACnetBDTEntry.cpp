#include "stack/types/tables/BACnetBDTEntry.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetBDTEntry ::= SEQUENCE { bbmd-address [0] BACnetHostNPort, broadcast-mask [1] OCTET STRING OPTIONAL }
constinit const Schema BACnetBDTEntry::kSchema{
    .name = "BACnetBDTEntry",
    .datatype = Datatype::bdtEntry,
    .invalid = "BACnetBDTEntry::Encode - Invalid BACnetBDTEntry object",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetBDTEntry::bbmdAddress_>(0, "bbmdAddress").LoggedAs("bbmdAddress"),
        Context<&BACnetBDTEntry::broadcastMask_>(1, "broadcastMask", "Failed to decode the broadcastMask",
                                                 "Failed to encode broadcastMask")
            .Optional()
            .LengthWithin(kMaskLength, kMaskLength, {"Invalid broadcastMask length", RejectReason::other}),
    }};

BACnetBDTEntry& BACnetBDTEntry::operator=(const BACnetBDTEntry& other) {
  if (this == &other) return *this;
  Constructed::operator=(other);
  CopyMembers(other);
  return *this;
}

void BACnetBDTEntry::CopyMembers(const BACnetBDTEntry& other) {
  const bool isCopied = TryAllocate([&] {
    bbmdAddress_ = other.bbmdAddress_;
    broadcastMask_ = other.broadcastMask_;
  });
  // A host whose name could not be copied is left invalid by its own copy.
  if (isCopied && (bbmdAddress_.IsValid() || !other.bbmdAddress_.IsValid())) return;
  Reset();
  Log().Named("QVRBACnetStack::BACnetBDTEntry::operator =").Error("Out of memory");
}

BACnetBDTEntry::BACnetBDTEntry(Octets ipAddress, uint16_t port, Octets broadcastMask) {
  if (!SetBbmdAddress(ipAddress, port) || !SetBroadcastMask(broadcastMask)) Reset();
}

std::unique_ptr<BACnetBDTEntry> BACnetBDTEntry::CreateWithBbmdAddressName(std::string_view hostName, uint16_t port,
                                                                          Octets broadcastMask) {
  auto entry = TryMake<BACnetBDTEntry>();
  if (!entry || !entry->SetBbmdAddressName(hostName, port) || !entry->SetBroadcastMask(broadcastMask)) return nullptr;
  return entry;
}

std::unique_ptr<BACnetBDTEntry> BACnetBDTEntry::CreateWithBbmdIpv6Address(Octets ipv6Address, uint16_t port) {
  if (ipv6Address.size() != BACnetHostAddress::kIpv6Length) return nullptr;
  auto entry = TryMake<BACnetBDTEntry>();
  if (!entry || !entry->bbmdAddress_.SetHostIpAddress(ipv6Address) || !entry->SetPort(port)) return nullptr;
  return entry;
}

bool BACnetBDTEntry::SetBbmdAddress(Octets ipAddress, uint16_t port) {
  constexpr size_t kLength = BACnetHostAddress::kIpv4Length;
  SetValid(false);
  if (ipAddress.size() < kLength || !bbmdAddress_.SetHostIpAddress(ipAddress.first(kLength))) {
    return Log().Error("failed to set the ipAddress OctString");
  }
  return SetPort(port);
}

bool BACnetBDTEntry::SetBbmdAddressName(std::string_view hostName, uint16_t port) {
  SetValid(false);
  if (hostName.empty()) return Log().Error("failed to set the host name: empty");
  if (!bbmdAddress_.SetHostName(hostName)) return Log().Error("failed to set the host name");
  return SetPort(port);
}

bool BACnetBDTEntry::SetBroadcastMask(Octets broadcastMask) {
  if (broadcastMask.size() < kMaskLength || !broadcastMask_.SetValue(broadcastMask.first(kMaskLength))) {
    return Log().Error("failed to set the broadcastMask OctString");
  }
  TagMembers();
  return true;
}

}  // namespace QVRBACnetStack
