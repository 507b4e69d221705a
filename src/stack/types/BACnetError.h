#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/enums/ErrorEnums.h"

namespace QVRBACnetStack {

// An error class with an error code. Both take any number.
class BACnetError : public Constructed<BACnetError> {
 public:
  static const Schema kSchema;

  BACnetError() = default;
  BACnetError(ErrorClass errorClass, ErrorCode errorCode) { SetError(errorClass, errorCode); }

  bool SetError(ErrorClass errorClass, ErrorCode errorCode);
  ErrorClass GetErrorClass() const { return errorClass_.Get(); }
  ErrorCode GetErrorCode() const { return errorCode_.Get(); }

 private:
  BACnetErrorClass errorClass_;
  BACnetErrorCode errorCode_;
};

}  // namespace QVRBACnetStack
