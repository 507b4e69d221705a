/*
 * Lays out the error as class and code in tag 0 and the failed element's number in tag 1, and
 * builds it with both parts present.
 */
#include "stack/services/errors/BACnetCreateObjectError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// CreateObject-Error ::= SEQUENCE { error-type [0] Error, first-failed-element-number [1] Unsigned }
constinit const Schema BACnetCreateObjectError::kSchema{
    .name = "BACnetCreateObjectError",
    .datatype = Datatype::createObjectError,
    .noInput = "Invalid parameters ",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetCreateObjectError::error_>(0, "", "Error decoding the error", "Error encoding the BACnetError"),
        Context<&BACnetCreateObjectError::firstFailedElementNumber_>(
            1, "FirstFailedElementNumber", "Error Decoding First Failed Element",
            "Error encoding first failed element number for context=1"),
    }};

BACnetCreateObjectError::BACnetCreateObjectError(ErrorClass errorClass, ErrorCode code,
                                                 uint32_t firstFailedElementNumber)
    : firstFailedElementNumber_(firstFailedElementNumber) {
  // Runs after the member initializer has stored the number, because SetError calls MarkValid and
  // the number should be in place by then.
  SetError(errorClass, code);
}

}  // namespace QVRBACnetStack
