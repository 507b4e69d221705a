/*
 * Adds to the inherited error class and code a copy of the reference to the failed write, set by
 * the constructor or by decoding and readable through one getter.
 */
#pragma once

#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"

namespace QVRBACnetStack {

// The error of WritePropertyMultiple, with the write at which it stopped.
class BACnetWritePropertyMultipleError final
    : public ServiceError<BACnetWritePropertyMultipleError, ConfirmedService::writePropertyMultiple> {
 public:
  static const Schema kSchema;

  BACnetWritePropertyMultipleError() = default;
  BACnetWritePropertyMultipleError(ConfirmedService choice, ErrorClass errorClass, ErrorCode code,
                                   const BACnetObjectPropertyReference& firstFailedWriteAttempt);

  // Refers into this object, so the result must not outlive the error.
  const BACnetObjectPropertyReference& GetFirstFailedWriteAttempt() const { return firstFailedWriteAttempt_; }

 private:
  BACnetObjectPropertyReference firstFailedWriteAttempt_;
};

}  // namespace QVRBACnetStack
