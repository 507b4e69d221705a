#include "stack/types/tables/BACnetVMACEntry.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetVMACEntry ::= SEQUENCE { virtual-mac-address [0] OCTET STRING, native-mac-address [1] OCTET STRING }
constinit const Schema BACnetVMACEntry::kSchema{
    .name = "BACnetVMACEntry",
    .datatype = Datatype::vmacEntry,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetVMACEntry",
    .rendersTags = false,
    .fields = {
        Context<&BACnetVMACEntry::virtualMacAddress_>(0, "VirtualMacAddress", "decode virtualMacAddress")
            .LengthWithin(
                0, kMaxVirtualMacAddressLength,
                {"decoded virtual-mac-address of [%u] octets exceeds the production's maximum", RejectReason::other}),
        Context<&BACnetVMACEntry::nativeMacAddress_>(1, "NativeMacAddress", "decode nativeMacAddress"),
    }};

bool BACnetVMACEntry::SetVirtualMacAddress(Octets address) {
  if (address.size() <= kMaxVirtualMacAddressLength) return virtualMacAddress_.SetValue(address);
  return Log().Error("virtual-mac-address of [%zu] octets exceeds the production's maximum of [%zu]", address.size(),
                     kMaxVirtualMacAddressLength);
}

BACnetVMACEntry& BACnetVMACEntry::operator=(const BACnetVMACEntry& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    virtualMacAddress_ = other.virtualMacAddress_;
    nativeMacAddress_ = other.nativeMacAddress_;
  });
}

}  // namespace QVRBACnetStack
