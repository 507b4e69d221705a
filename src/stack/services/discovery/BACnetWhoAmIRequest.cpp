#include "stack/services/discovery/BACnetWhoAmIRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// Who-Am-I-Request ::= SEQUENCE { vendor-id Unsigned16, model-name CharacterString, serial-number CharacterString }
constinit const Schema BACnetWhoAmIRequest::kSchema{
    .name = "BACnetWhoAmIRequest",
    .datatype = Datatype::whoAmIRequest,
    .fields = {
        Application<&BACnetWhoAmIRequest::vendorId_>("VendorId")
            .LoggedAs("vendorId")
            .AtMost(UINT16_MAX, "Who-Am-I vendor ID exceeds Unsigned16 range: %u"),
        Application<&BACnetWhoAmIRequest::modelName_>("ModelName").LoggedAs("modelName"),
        Application<&BACnetWhoAmIRequest::serialNumber_>("SerialNumber").LoggedAs("serialNumber"),
    }};

BACnetWhoAmIRequest::BACnetWhoAmIRequest(uint16_t vendorId, std::string_view modelName, std::string_view serialNumber,
                                         uint8_t modelNameCharacterSet, uint8_t serialNumberCharacterSet) {
  if (!SetWhoAmIRequest(vendorId, modelName, serialNumber, modelNameCharacterSet, serialNumberCharacterSet)) {
    Log().Error("Failed to set the who am i request");
  }
}

bool BACnetWhoAmIRequest::SetWhoAmIRequest(uint16_t vendorId, std::string_view modelName, std::string_view serialNumber,
                                           uint8_t modelNameCharacterSet, uint8_t serialNumberCharacterSet) {
  MarkInvalid();
  vendorId_.SetValue(vendorId);
  if (!modelName_.SetValueFromRawEncoding(modelName, modelNameCharacterSet)) {
    return Log().Error("Failed to set the model name");
  }
  if (!serialNumber_.SetValueFromRawEncoding(serialNumber, serialNumberCharacterSet)) {
    return Log().Error("Failed to set the serial number");
  }
  return MarkValid();
}

}  // namespace QVRBACnetStack
