#pragma once

#include <string_view>

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/services/errors/BACnetErrorBase.h"

namespace QVRBACnetStack {

// The error of AuthRequest, with an optional explanation.
class BACnetAuthRequestError final : public ServiceError<BACnetAuthRequestError, ConfirmedService::authRequest> {
 public:
  static const Schema kSchema;

  BACnetAuthRequestError() = default;
  // Details that are empty or refused are left out; the error is valid all the same.
  BACnetAuthRequestError(ErrorClass errorClass, ErrorCode code, std::string_view details = {},
                         uint8_t characterSetOctet = 0);

  bool SetErrorDetails(std::string_view details, uint8_t characterSetOctet);
  // Null when absent.
  const BACnetPrimitiveCharSTRING* GetErrorDetails() const {
    return errorDetails_.IsValid() ? &errorDetails_ : nullptr;
  }

 private:
  BACnetPrimitiveCharSTRING errorDetails_;
};

}  // namespace QVRBACnetStack
