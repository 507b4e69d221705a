#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/services/device/BACnetPasswordRequest.h"

namespace QVRBACnetStack {

// Tells a device to stop or resume communicating (clause 16.1).
class BACnetDeviceCommunicationControlRequest final
    : public ConfirmedRequest<BACnetDeviceCommunicationControlRequest, ConfirmedService::deviceCommunicationControl,
                              BACnetPasswordRequest> {
 public:
  static const Schema kSchema;

  EnableDisable GetEnableDisable() const { return enableDisable_.Get(); }
  // Leaves the request's validity as it is.
  bool SetEnableDisable(EnableDisable value);
  // Without a duration the change lasts indefinitely.
  bool HasTimeDuration() const { return timeDuration_.IsValid(); }
  // In minutes.
  uint16_t GetTimeDuration() const { return static_cast<uint16_t>(timeDuration_.GetValue()); }

 private:
  bool CheckPassword(FieldReader& reader) const;

  BACnetPrimitiveUINT timeDuration_;
  BACnetEnableDisable enableDisable_;
};

}  // namespace QVRBACnetStack
