/*
 * Describes a request whose single parameter may be left out, and works out the least memory that
 * it takes.
 */
#include "stack/services/events/BACnetGetEventInformationRequest.h"

#include "stack/encoding/TagLengths.h"
#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// GetEventInformation-Request ::= SEQUENCE { last-received-object-identifier [0] BACnetObjectIdentifier OPTIONAL }
constinit const Schema BACnetGetEventInformationRequest::kSchema{
    .name = "BACnetGetEventInformationRequest",
    .datatype = Datatype::getEventInformationRequest,
    .mayBeEmpty = true,
    .validWhenReset = true,
    .fields = {
        Context<&BACnetGetEventInformationRequest::lastReceived_>(
            0, "LastReceivedObjectIdentifier", "lastReceivedObjectIdentifier is present but malformed",
            "Failed to encode lastReceivedObjectIdentifier")
            .Optional(),
    }};

size_t BACnetGetEventInformationRequest::GetMinimumMemoryCount() const {
  // An absent identifier adds nothing, so the count is 0, which fits mayBeEmpty in the schema. A
  // present one counts its own minimum plus kBracketsLength.
  return lastReceived_.IsValid() ? lastReceived_.GetMinimumMemoryCount() + kBracketsLength : 0;
}

}  // namespace QVRBACnetStack
