#include "stack/types/addressing/BACnetAddress.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetAddress ::= SEQUENCE { network-number Unsigned16, mac-address OCTET STRING }
constinit const Schema BACnetAddress::kSchema{
    .name = "BACnetAddress",
    .datatype = Datatype::address,
    .fields = {
        Application<&BACnetAddress::networkNumber_>("NetworkNumber")
            .LoggedAs("networkNumber")
            .AtMost(UINT16_MAX, "BACnetAddress network-number [%u] exceeds Unsigned16"),
        Application<&BACnetAddress::macAddress_>("MacAddress")
            .LoggedAs("macAddress")
            .LengthWithin(0, kMaxMacAddressLength, "BACnetAddress mac-address of [%u] octets exceeds 255"),
    }};

BACnetAddress::BACnetAddress(uint16_t networkNumber, Octets macAddress) {
  if (!SetAddress(networkNumber, macAddress)) Log().Error("Failed to set the address");
}

bool BACnetAddress::SetAddress(uint16_t networkNumber, Octets macAddress) {
  networkNumber_.SetValue(networkNumber);
  if (macAddress.size() > kMaxMacAddressLength || !macAddress_.SetValue(macAddress)) return MarkInvalid();
  return MarkValid();
}

BACnetAddress& BACnetAddress::operator=(const BACnetAddress& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    networkNumber_ = other.networkNumber_;
    macAddress_ = other.macAddress_;
  });
}

}  // namespace QVRBACnetStack
