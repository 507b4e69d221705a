/*
 * Names the one property whose value is wanted, and has no data beyond that. The schema reads and
 * writes the three naming fields under context tags 0 to 2, the array index being optional, and
 * the setter ties the request's validity to whether the name was accepted.
 */
#include "stack/services/properties/BACnetReadPropertyRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// ReadProperty-Request ::= SEQUENCE { object-identifier [0] BACnetObjectIdentifier,
//     property-identifier [1] BACnetPropertyIdentifier, property-array-index [2] Unsigned OPTIONAL }
constinit const Schema BACnetReadPropertyRequest::kSchema{
    .name = "BACnetReadPropertyRequest",
    .datatype = Datatype::readPropertyRequest,
    .noInput = {"ReadProperty request with no service parameters", RejectReason::missingRequiredParameter},
    .fields = {
        Context<&BACnetReadPropertyRequest::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
        Context<&BACnetReadPropertyRequest::propertyIdentifier_>(1, "").LoggedAs("propertyIdentifier"),
        Context<&BACnetReadPropertyRequest::propertyArrayIndex_>(2, "PropertyArrayIndex", kSilent,
                                                                 "Failed to encode propertyArrayIndex")
            .Optional(),
    }};

// A refusal shows up as a log line and an invalid object, so a caller that must know the outcome
// should check validity or use the setter.
BACnetReadPropertyRequest::BACnetReadPropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                                                     std::optional<uint32_t> arrayIndex) {
  if (!SetReadPropertyRequest(type, instance, property, arrayIndex))
    Log().Error("Failed to set the read proeprty request");
}

// Can be called again on the same request: the latest call decides the validity, so a refused name
// also invalidates a request that was valid before.
bool BACnetReadPropertyRequest::SetReadPropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                                                       std::optional<uint32_t> arrayIndex) {
  return NameProperty(type, instance, property, arrayIndex) ? MarkValid() : MarkInvalid();
}

}  // namespace QVRBACnetStack
