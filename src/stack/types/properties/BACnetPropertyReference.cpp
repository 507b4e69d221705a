/*
 * Describes a property identifier with an optional array index, and sets the two as one unit. The
 * constructor goes through the setter, so an object built from arguments and one filled later
 * reach the same state. Decoding and encoding follow the schema rows, where the index alone may be
 * absent.
 */
#include "stack/types/properties/BACnetPropertyReference.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetPropertyReference ::= SEQUENCE { property-identifier [0] BACnetPropertyIdentifier,
//                                        property-array-index [1] Unsigned OPTIONAL }
constinit const Schema BACnetPropertyReference::kSchema{
    .name = "BACnetPropertyReference",
    .datatype = Datatype::propertyReference,
    .noInput = "Invalid parameters ",
    .fields = {
        Context<&BACnetPropertyReference::propertyIdentifier_>(0, "", "Failed to decode property identifier",
                                                               "Unable to encode the property identifier"),
        Context<&BACnetPropertyReference::propertyArrayIndex_>(1, "PropertyArrayIndex",
                                                               "propertyArrayIndex is present but malformed",
                                                               "Unable to encode the property array index")
            .Optional(),
    }};

BACnetPropertyReference::BACnetPropertyReference(PropertyId property, std::optional<uint32_t> arrayIndex) {
  SetPropertyReference(property, arrayIndex);
}

bool BACnetPropertyReference::SetPropertyReference(PropertyId property, std::optional<uint32_t> arrayIndex) {
  propertyIdentifier_.SetValue(property);
  // An omitted index clears the old one: after element 3 of a property, setting the same property
  // without an index no longer refers to element 3.
  SetOrReset(propertyArrayIndex_, arrayIndex);
  return MarkValid();
}

}  // namespace QVRBACnetStack
