#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetDeviceAddressProxyTableEntry ::= SEQUENCE { address [0] BACnetAddress, i-am [1] I-Am-Request,
//                                                   last-i-am-time [2] BACnetDateTime }
constinit const Schema BACnetDeviceAddressProxyTableEntry::kSchema{
    .name = "BACnetDeviceAddressProxyTableEntry",
    .datatype = Datatype::deviceAddressProxyTableEntry,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetDeviceAddressProxyTableEntry",
    .rendersTags = false,
    .fields = {
        Context<&BACnetDeviceAddressProxyTableEntry::address_>(0, "Address", "decode address"),
        Context<&BACnetDeviceAddressProxyTableEntry::iAm_>(1, "IAm", "decode iAm"),
        Context<&BACnetDeviceAddressProxyTableEntry::lastIAmTime_>(2, "LastIAmTime", "decode lastIAmTime"),
    }};

bool BACnetDeviceAddressProxyTableEntry::SetAddress(const BACnetAddress& address) {
  // An address that memory cannot hold leaves the entry's as it was.
  BACnetAddress copy(address);
  if (copy.IsValid() != address.IsValid()) return Log().Error("Out of memory");
  address_ = std::move(copy);
  return true;
}

bool BACnetDeviceAddressProxyTableEntry::SetIAm(const BACnetIAmRequest& iAm) {
  iAm_ = CloneOf(iAm);
  return static_cast<bool>(iAm_);
}

bool BACnetDeviceAddressProxyTableEntry::SetLastIAmTime(const BACnetDateTime& time) {
  lastIAmTime_ = time;
  return true;
}

const BACnetIAmRequest* BACnetDeviceAddressProxyTableEntry::GetIAm() const { return iAm_.get(); }

BACnetDeviceAddressProxyTableEntry& BACnetDeviceAddressProxyTableEntry::operator=(
    const BACnetDeviceAddressProxyTableEntry& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    address_ = other.address_;
    iAm_ = other.iAm_;
    lastIAmTime_ = other.lastIAmTime_;
  });
}

}  // namespace QVRBACnetStack
