#include "stack/types/addressing/BACnetAddressBinding.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/references/IdentifierMembers.h"

namespace QVRBACnetStack {

// BACnetAddressBinding ::= SEQUENCE { device-identifier BACnetObjectIdentifier, device-address BACnetAddress }
constinit const Schema BACnetAddressBinding::kSchema{
    .name = "BACnetAddressBinding",
    .datatype = Datatype::addressBinding,
    .fields = {
        Application<&BACnetAddressBinding::deviceIdentifier_>("DeviceIdentifier", "Failed to decode deviceIdentifier",
                                                              "Failed to encode device identifier")
            .DeviceOnly({"deviceIdentifier objectType=[%u] is not Device", RejectReason::other}),
        Application<&BACnetAddressBinding::deviceAddress_>("DeviceAddress", "Failed to decode deviceAddress",
                                                           "Failed to encode device address"),
    }};

BACnetAddressBinding::BACnetAddressBinding(uint32_t deviceInstance, uint16_t networkNumber, Octets macAddress) {
  if (!SetAddressBinding(deviceInstance, networkNumber, macAddress)) Log().Error("Failed to set the address binding");
}

bool BACnetAddressBinding::SetAddressBinding(uint32_t deviceInstance, uint16_t networkNumber, Octets macAddress) {
  MarkInvalid();
  // A refused instance is the line of the device identifier's setter, which the binding sets as a whole.
  if (!AssignDevice(deviceIdentifier_, deviceInstance,
                    Log().Named("QVRBACnetStack::BACnetAddressBinding::SetDeviceIdentifier"))) {
    return false;
  }
  if (!deviceAddress_.SetAddress(networkNumber, macAddress)) return Log().Error("Failed to set the address");
  return MarkValid();
}

BACnetAddressBinding& BACnetAddressBinding::operator=(const BACnetAddressBinding& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    deviceIdentifier_ = other.deviceIdentifier_;
    deviceAddress_ = other.deviceAddress_;
  });
}

}  // namespace QVRBACnetStack
