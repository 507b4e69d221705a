/*
 * Describes the wire form of an error class and code followed by the number of the first failed
 * element, and builds such an error for either of the two services that share the class.
 */
#include "stack/services/errors/BACnetChangeListError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// ChangeList-Error ::= SEQUENCE { error-type [0] Error, first-failed-element-number [1] Unsigned }
constinit const Schema BACnetChangeListError::kSchema{
    .name = "BACnetChangeListError",
    .datatype = Datatype::changeListError,
    .noInput = "Invalid parameters ",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetChangeListError::error_>(0, "", "Error decoding the error", "Error encoding the BACnetError"),
        Context<&BACnetChangeListError::firstFailedElementNumber_>(
            1, "FirstFailedElementNumber", "Error decoding First Failed Element",
            "Error encoding first failed element number for context=1"),
    }};

// Takes the service explicitly, so that an error for RemoveListElement replaces the addListElement
// choice set by the base constructor.
BACnetChangeListError::BACnetChangeListError(ConfirmedService choice, ErrorClass errorClass, ErrorCode code,
                                             uint32_t firstFailedElementNumber) {
  SetError(choice, errorClass, code);
  SetFirstFailedElementNumber(firstFailedElementNumber);
}

void BACnetChangeListError::SetFirstFailedElementNumber(uint32_t number) {
  firstFailedElementNumber_.SetValue(number);
  // In the constructor, SetError has called MarkValid before the number arrives, so validity is
  // settled again here.
  Revalidate();
}

}  // namespace QVRBACnetStack
