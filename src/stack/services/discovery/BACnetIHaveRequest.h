#pragma once

#include <string_view>

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"

namespace QVRBACnetStack {

// A device's answer to a Who-Has (clause 16.9).
class BACnetIHaveRequest final : public UnconfirmedRequest<BACnetIHaveRequest, UnconfirmedService::iHave> {
 public:
  static const Schema kSchema;

  BACnetIHaveRequest() = default;
  BACnetIHaveRequest(uint32_t deviceInstance, BACnetObjectIdentifier object, std::string_view objectName,
                     uint8_t characterSetOctet);

  bool SetIHaveRequest(uint32_t deviceInstance, BACnetObjectIdentifier object, std::string_view objectName,
                       uint8_t characterSetOctet);

  BACnetObjectIdentifier GetDeviceIdentifier() const { return deviceIdentifier_.GetValue(); }
  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  const BACnetPrimitiveCharSTRING& GetObjectName() const { return objectName_; }

 private:
  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPrimitiveCharSTRING objectName_;
};

}  // namespace QVRBACnetStack
