#include "stack/types/tables/BACnetFDTEntry.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/addressing/BACnetHostAddress.h"

namespace QVRBACnetStack {
namespace {

bool IsAddressWithPort(Octets address) {
  constexpr size_t kPortLength = 2;
  return address.size() == BACnetHostAddress::kIpv4Length + kPortLength ||
         address.size() == BACnetHostAddress::kIpv6Length + kPortLength;
}

}  // namespace

// BACnetFDTEntry ::= SEQUENCE { bacnetip-address [0] OCTET STRING, time-to-live [1] Unsigned16,
//                               remaining-time-to-live [2] Unsigned16 }
constinit const Schema BACnetFDTEntry::kSchema{
    .name = "BACnetFDTEntry",
    .datatype = Datatype::fdtEntry,
    .invalid = "BACnetFDTEntry::Encode - Invalid BACnetFDTEntry object",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetFDTEntry::bacnetIpAddress_>(0, "bacnetIpAddress").LoggedAs("bacnetIpAddress"),
        Check<&BACnetFDTEntry::CheckAddressLength>(),
        Context<&BACnetFDTEntry::timeToLive_>(1, "timeToLive", "Failed to decode timeToLive",
                                              "Failed to encode time to live")
            .AtMost(UINT16_MAX, {"timeToLive=[%u] exceeds UINT16_MAX", RejectReason::other}),
        Context<&BACnetFDTEntry::remainingTimeToLive_>(2, "remainingTimeToLive")
            .LoggedAs("remainingTimeToLive")
            .AtMost(UINT16_MAX, {"remainingTimeToLive=[%u] exceeds UINT16_MAX", RejectReason::other}),
    }};

BACnetFDTEntry::BACnetFDTEntry(Octets address, uint16_t timeToLive, uint16_t remainingTimeToLive)
    : timeToLive_(timeToLive), remainingTimeToLive_(remainingTimeToLive) {
  if (SetIpAddress(address)) MarkValid();
}

bool BACnetFDTEntry::SetIpAddress(Octets address) {
  if (IsAddressWithPort(address) && bacnetIpAddress_.SetValue(address)) return true;
  return Log().Error("Error - failed to set the ipAddress OctString");
}

bool BACnetFDTEntry::CheckAddressLength(FieldReader& reader) {
  return IsAddressWithPort(bacnetIpAddress_.GetValue()) ||
         Reject({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, RejectReason::other,
                "Invalid ipAddress length");
}

BACnetFDTEntry& BACnetFDTEntry::operator=(const BACnetFDTEntry& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    bacnetIpAddress_ = other.bacnetIpAddress_;
    timeToLive_ = other.timeToLive_;
    remainingTimeToLive_ = other.remainingTimeToLive_;
  });
}

}  // namespace QVRBACnetStack
