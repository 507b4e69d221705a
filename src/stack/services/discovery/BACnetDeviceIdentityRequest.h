#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"

namespace QVRBACnetStack {

// What Who-Am-I and You-Are begin with: the three values that tell a device without an instance from all others.
class BACnetDeviceIdentityRequest : public BACnetUnconfirmedServiceRequest {
 public:
  uint16_t GetVendorId() const { return static_cast<uint16_t>(vendorId_.GetValue()); }
  const BACnetPrimitiveCharSTRING& GetModelName() const { return modelName_; }
  const BACnetPrimitiveCharSTRING& GetSerialNumber() const { return serialNumber_; }

 protected:
  BACnetPrimitiveUINT vendorId_;
  BACnetPrimitiveCharSTRING modelName_;
  BACnetPrimitiveCharSTRING serialNumber_;
};

}  // namespace QVRBACnetStack
