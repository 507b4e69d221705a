/*
 * Describes the error as class and code in tag 0 followed by the object and property of the first
 * failed write in tag 1, and builds it from both.
 */
#include "stack/services/errors/BACnetWritePropertyMultipleError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// WritePropertyMultiple-Error ::= SEQUENCE { error-type [0] Error,
//     first-failed-write-attempt [1] BACnetObjectPropertyReference }
constinit const Schema BACnetWritePropertyMultipleError::kSchema{
    .name = "BACnetWritePropertyMultipleError",
    .datatype = Datatype::writePropertyMultipleError,
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetWritePropertyMultipleError::error_>(0, "", "Failed to decode the error",
                                                           "Unable to encode the errorType"),
        Context<&BACnetWritePropertyMultipleError::firstFailedWriteAttempt_>(
            1, "", "Failed to decode firstFailedWriteAttempt", "Unable to encode the firstFailedWriteAttempt"),
    }};

BACnetWritePropertyMultipleError::BACnetWritePropertyMultipleError(
    ConfirmedService choice, ErrorClass errorClass, ErrorCode code,
    const BACnetObjectPropertyReference& firstFailedWriteAttempt)
    : firstFailedWriteAttempt_(firstFailedWriteAttempt) {
  // Runs after the reference has been copied, as it ends in MarkValid. The choice passed in
  // replaces the one that the base constructor set, until Reset brings the class's own back.
  SetError(choice, errorClass, code);
}

}  // namespace QVRBACnetStack
