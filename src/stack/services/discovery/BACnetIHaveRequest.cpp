#include "stack/services/discovery/BACnetIHaveRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// I-Have-Request ::= SEQUENCE { device-identifier BACnetObjectIdentifier, object-identifier BACnetObjectIdentifier,
//     object-name CharacterString }
constinit const Schema BACnetIHaveRequest::kSchema{
    .name = "BACnetIHaveRequest",
    .datatype = Datatype::iHaveRequest,
    .invalid = "Invalid object",
    .fields = {
        Application<&BACnetIHaveRequest::deviceIdentifier_>("DeviceIdentifier")
            .LoggedAs("device identifier")
            .DeviceOnly({"I-Have device identifier must be object type=device, got=[%u]", RejectReason::invalidTag}),
        Application<&BACnetIHaveRequest::objectIdentifier_>("ObjectIdentifier").LoggedAs("object identifier"),
        Application<&BACnetIHaveRequest::objectName_>("ObjectName").LoggedAs("object name"),
    }};

BACnetIHaveRequest::BACnetIHaveRequest(uint32_t deviceInstance, BACnetObjectIdentifier object,
                                       std::string_view objectName, uint8_t characterSetOctet) {
  if (!SetIHaveRequest(deviceInstance, object, objectName, characterSetOctet)) {
    Log().Error("Failed to set the i have request");
  }
}

bool BACnetIHaveRequest::SetIHaveRequest(uint32_t deviceInstance, BACnetObjectIdentifier object,
                                         std::string_view objectName, uint8_t characterSetOctet) {
  MarkInvalid();
  if (!deviceIdentifier_.SetValue(ObjectType::device, deviceInstance)) {
    return Log().Error("Failed to set the device identifier");
  }
  if (!objectIdentifier_.SetValue(object)) return Log().Error("Failed to set the object identifier");
  if (!objectName_.SetValueFromRawEncoding(objectName, characterSetOctet)) {
    return Log().Error("Failed to set the object name");
  }
  return MarkValid();
}

}  // namespace QVRBACnetStack
