#include "stack/services/errors/BACnetVTCloseError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr uint8_t kSessionsTag = 1;

}  // namespace

// VTClose-Error ::= SEQUENCE { error-type [0] Error, list-of-vt-session-identifiers [1] SEQUENCE OF Unsigned8 OPTIONAL
// } The list is optional on the wire only: an absent one is held, and rendered, as an empty one.
constinit const Schema BACnetVTCloseError::kSchema{
    .name = "BACnetVTCloseError",
    .datatype = Datatype::vtCloseError,
    .cloneFailed = "Out of memory when cloning BACnetVTCloseError",
    .fields = {
        Context<&BACnetVTCloseError::error_>(0, "", "Failed to decode errorType", "Unable to encode the error"),
        Context<&BACnetVTCloseError::sessions_>(kSessionsTag, "ListOfVtSessionIdentifiers",
                                                "listOfVtSessionIdentifiers is present but malformed",
                                                "Unable to encode the listOfVtSessionIdentifiers")
            .DecodedBy<&BACnetVTCloseError::ReadSessions>()
            .EncodedBy<&BACnetVTCloseError::WriteSessions>()
            .AtMost(UINT8_MAX, "vt-session-identifier [%u] exceeds the Unsigned8 domain"),
    }};

bool BACnetVTCloseError::ReadSessions(FieldReader& reader) {
  if (!reader.ReadOptional(sessions_, kSessionsTag)) return false;
  sessions_.SetValid(true);
  return true;
}

bool BACnetVTCloseError::WriteSessions(FieldWriter& writer) const {
  return sessions_.IsEmpty() || writer.Write(sessions_, kSessionsTag);
}

}  // namespace QVRBACnetStack
