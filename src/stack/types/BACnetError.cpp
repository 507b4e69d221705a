#include "stack/types/BACnetError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// Error ::= SEQUENCE { error-class ENUMERATED, error-code ENUMERATED }
// For a context tag the reason is left to the value that holds the error.
constinit const Schema BACnetError::kSchema{
    .name = "BACnetError",
    .datatype = Datatype::error,
    .noInput = "Invalid parameters ",
    .fields = {
        Application<&BACnetError::errorClass_>("", "Failed to decode error class ",
                                               "Unable to encode the BACnetErrorClass")
            .RefuseContextTag({"Error class is not application tagged", kRecordNothing}),
        Application<&BACnetError::errorCode_>("", "Failed to decode error code ", "Unable to encode the ErrorCode")
            .RefuseContextTag({"Error code is not application tagged", kRecordNothing}),
    }};

bool BACnetError::SetError(ErrorClass errorClass, ErrorCode errorCode) {
  errorClass_.SetValue(errorClass);
  errorCode_.SetValue(errorCode);
  return MarkValid();
}

}  // namespace QVRBACnetStack
