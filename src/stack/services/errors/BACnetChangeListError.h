#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/errors/BACnetErrorBase.h"

namespace QVRBACnetStack {

// The error of AddListElement and of RemoveListElement.
class BACnetChangeListError final : public ServiceError<BACnetChangeListError, ConfirmedService::addListElement> {
 public:
  static const Schema kSchema;

  BACnetChangeListError() = default;
  BACnetChangeListError(ConfirmedService choice, ErrorClass errorClass, ErrorCode code,
                        uint32_t firstFailedElementNumber);

  // Counted from 1; 0 when no element is at fault.
  uint32_t GetFirstFailedElementNumber() const { return firstFailedElementNumber_.GetValue(); }
  void SetFirstFailedElementNumber(uint32_t number);

  // Keeps the service choice, since two services share the class.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override {
    return BACnetErrorBase::Decode(input, error);
  }

 private:
  BACnetPrimitiveUINT firstFailedElementNumber_;
};

}  // namespace QVRBACnetStack
