#include "stack/services/errors/BACnetAuthRequestError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// AuthRequest-Error ::= SEQUENCE { error-type [0] Error, error-details [1] CharacterString OPTIONAL }
constinit const Schema BACnetAuthRequestError::kSchema{
    .name = "BACnetAuthRequestError",
    .datatype = Datatype::authRequestError,
    .noInput = "Invalid parameters ",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetAuthRequestError::error_>(0, "", "Error decoding the error", "Error encoding the BACnetError"),
        Context<&BACnetAuthRequestError::errorDetails_>(1, "ErrorDetails",
                                                        "Error decoding optional errorDetails (present but malformed)",
                                                        "Error encoding errorDetails for context=1")
            .Optional(),
    }};

BACnetAuthRequestError::BACnetAuthRequestError(ErrorClass errorClass, ErrorCode code, std::string_view details,
                                               uint8_t characterSetOctet) {
  SetError(errorClass, code);
  if (!details.empty() && !SetErrorDetails(details, characterSetOctet)) Log().Error("Failed to set the error details");
}

bool BACnetAuthRequestError::SetErrorDetails(std::string_view details, uint8_t characterSetOctet) {
  if (details.empty()) return Log().Error("ErrorDetails does not exist");
  if (!errorDetails_.SetValueFromRawEncoding(details, characterSetOctet)) return false;
  TagMembers();
  return true;
}

}  // namespace QVRBACnetStack
