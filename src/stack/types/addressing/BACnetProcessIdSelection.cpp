#include "stack/types/addressing/BACnetProcessIdSelection.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetProcessIdSelection ::= CHOICE { process-identifier Unsigned32, null-value NULL }
constinit const Schema BACnetProcessIdSelection::kSchema{
    .name = "BACnetProcessIdSelection",
    .datatype = Datatype::processIdSelection,
    .encodeFailed = "Failed to encode the BACnetProcessIdSelection choice",
    .keptWithoutInput = true,
    .arms =
        {
            Application<&BACnetProcessIdSelection::processIdentifier_>("ProcessIdentifier",
                                                                       "Failed to decode process-identifier"),
            Application<&BACnetProcessIdSelection::nullValue_>("NullValue", "Failed to decode null-value"),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .wrongTagClass = "BACnetProcessIdSelection variants are application-tagged, got a context tag",
    .unknownArm = "Invalid BACnetProcessIdSelection application tag=[%u]",
    .sizedByLargestArm = true,
    .unchosenIsUnequal = true,
};

bool BACnetProcessIdSelection::SetProcessIdentifier(uint32_t processIdentifier) {
  Reset();
  processIdentifier_.SetValue(processIdentifier);
  return MarkValid();
}

bool BACnetProcessIdSelection::SetNull() {
  Reset();
  nullValue_.emplace();
  return MarkValid();
}

}  // namespace QVRBACnetStack
