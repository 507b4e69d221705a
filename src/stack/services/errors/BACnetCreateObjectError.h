#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/errors/BACnetErrorBase.h"

namespace QVRBACnetStack {

// The error of CreateObject, with the initial value that was refused.
class BACnetCreateObjectError final : public ServiceError<BACnetCreateObjectError, ConfirmedService::createObject> {
 public:
  static const Schema kSchema;

  BACnetCreateObjectError() = default;
  BACnetCreateObjectError(ErrorClass errorClass, ErrorCode code, uint32_t firstFailedElementNumber);

  // Counted from 1; 0 when no initial value is at fault.
  uint32_t GetFirstFailedElementNumber() const { return firstFailedElementNumber_.GetValue(); }

 private:
  BACnetPrimitiveUINT firstFailedElementNumber_;
};

}  // namespace QVRBACnetStack
