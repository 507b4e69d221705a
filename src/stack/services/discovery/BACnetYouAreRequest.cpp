#include "stack/services/discovery/BACnetYouAreRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// You-Are-Request ::= SEQUENCE { vendor-id Unsigned16, model-name CharacterString, serial-number CharacterString,
//     device-identifier BACnetObjectIdentifier OPTIONAL, device-mac-address OCTET STRING OPTIONAL }
constinit const Schema BACnetYouAreRequest::kSchema{
    .name = "BACnetYouAreRequest",
    .datatype = Datatype::youAreRequest,
    .fields = {
        Application<&BACnetYouAreRequest::vendorId_>("VendorId")
            .LoggedAs("vendorId")
            .AtMost(UINT16_MAX, "You-Are vendor ID exceeds Unsigned16 range: %u"),
        Application<&BACnetYouAreRequest::modelName_>("ModelName").LoggedAs("modelName"),
        Application<&BACnetYouAreRequest::serialNumber_>("SerialNumber").LoggedAs("serialNumber"),
        // This takes all that is left, so the two rows after it have nothing to decode.
        Check<&BACnetYouAreRequest::ReadAssignments>(),
        Application<&BACnetYouAreRequest::deviceIdentifier_>("DeviceIdentifier")
            .LoggedAs("optional device identifier")
            .Optional(),
        Application<&BACnetYouAreRequest::deviceMacAddress_>("DeviceMACAddress")
            .LoggedAs("optional device MAC address")
            .Optional(),
    }};

bool BACnetYouAreRequest::ReadAssignments(FieldReader& reader) {
  if (reader.IsAtEnd()) {
    return Reject({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, RejectReason::missingRequiredParameter,
                  "You-Are-Request requires at least one of device-identifier or device-MAC-address");
  }
  while (!reader.IsAtEnd()) {
    if (!ReadAssignment(reader)) return false;
  }
  return true;
}

bool BACnetYouAreRequest::ReadAssignment(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  const std::optional<BACnetTag> tag = reader.PeekTag();
  if (!tag)
    return Reject({reader.GetError(), site}, RejectReason::invalidTag, "Failed to peek the next optional field's tag");
  const Datatype datatype = tag->IsContextSpecific() ? Datatype::none : Datatype{tag->GetTagNumber()};
  if (datatype == Datatype::objectIdentifier) return ReadDeviceIdentifier(reader);
  if (datatype == Datatype::octetString) return ReadDeviceMACAddress(reader);
  return Reject({reader.GetError(), site}, RejectReason::invalidTag,
                "Unexpected trailing tag in You-Are-Request: tagNumber=[%u]", tag->GetTagNumber());
}

bool BACnetYouAreRequest::ReadDeviceIdentifier(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  BACnetStackErrorContainer& error = reader.GetError();
  if (HasDeviceIdentifier())
    return Reject({error, site}, RejectReason::invalidTag, "Duplicate optional device identifier field");
  if (HasDeviceMACAddress()) {
    return Reject({error, site}, RejectReason::invalidTag,
                  "Device identifier after the device MAC address: out of SEQUENCE order");
  }
  if (!reader.Read(deviceIdentifier_)) return site.Error("Failed to decode optional device identifier");
  const ObjectType type = deviceIdentifier_.GetObjectType();
  if (type == ObjectType::device) return true;
  return Reject({error, site}, RejectReason::invalidTag,
                "You-Are device identifier must be object type=device, got=[%u]", static_cast<unsigned>(type));
}

bool BACnetYouAreRequest::ReadDeviceMACAddress(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (HasDeviceMACAddress()) {
    return Reject({reader.GetError(), site}, RejectReason::invalidTag, "Duplicate optional device MAC address field");
  }
  if (!reader.Read(deviceMacAddress_)) return site.Error("Failed to decode optional device MAC address");
  return true;
}

}  // namespace QVRBACnetStack
