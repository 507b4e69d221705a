#include "stack/types/references/BACnetDeviceObjectReference.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/references/IdentifierMembers.h"

namespace QVRBACnetStack {

// BACnetDeviceObjectReference ::= SEQUENCE {
//   device-identifier [0] BACnetObjectIdentifier OPTIONAL, object-identifier [1] BACnetObjectIdentifier }
constinit const Schema BACnetDeviceObjectReference::kSchema{
    .name = "BACnetDeviceObjectReference",
    .datatype = Datatype::deviceObjectReference,
    .fields = {
        Context<&BACnetDeviceObjectReference::deviceIdentifier_>(
            0, "DeviceIdentifier", "deviceIdentifier is present but malformed", "Unable to encode the deviceIdentifer")
            .Optional(),
        Context<&BACnetDeviceObjectReference::objectIdentifier_>(1, "", "Failed to decode objectIdentifier",
                                                                 "Unable to encode the objectIdentifier"),
    }};

BACnetDeviceObjectReference::BACnetDeviceObjectReference(std::optional<uint32_t> deviceInstance, ObjectType objectType,
                                                         uint32_t objectInstance) {
  if (!SetDeviceObjectReference(deviceInstance, objectType, objectInstance)) {
    Log().Error("Failed to set the device object reference");
  }
}

bool BACnetDeviceObjectReference::SetDeviceObjectReference(std::optional<uint32_t> deviceInstance,
                                                           ObjectType objectType, uint32_t objectInstance) {
  // All or nothing: the steps fill a copy, which is taken only when each succeeded.
  BACnetDeviceObjectReference copy;
  if (deviceInstance && !copy.SetDeviceIdentifier(*deviceInstance))
    return Log().Error("Failed to set the device identifier");
  if (!AssignObject(copy.objectIdentifier_, objectType, objectInstance)) return false;
  deviceIdentifier_ = copy.deviceIdentifier_;
  objectIdentifier_ = copy.objectIdentifier_;
  return MarkValid();
}

bool BACnetDeviceObjectReference::SetDeviceIdentifier(uint32_t instance) {
  if (!AssignDevice(deviceIdentifier_, instance)) return false;
  TagMembers();
  return true;
}

bool BACnetDeviceObjectReference::UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  return NamesDevice(deviceIdentifier_, oldInstance) && SetDeviceIdentifier(newInstance);
}

bool BACnetDeviceObjectReference::MeetsValueConstraints() const { return IsAbsentOrDevice(deviceIdentifier_); }

}  // namespace QVRBACnetStack
