#include "stack/types/references/BACnetObjectPropertyReference.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetObjectPropertyReference ::= SEQUENCE {
//   object-identifier [0] BACnetObjectIdentifier, property-identifier [1] BACnetPropertyIdentifier,
//   property-array-index [2] Unsigned OPTIONAL }
constinit const Schema BACnetObjectPropertyReference::kSchema{
    .name = "BACnetObjectPropertyReference",
    .datatype = Datatype::objectPropertyReference,
    .fields = {
        Context<&BACnetObjectPropertyReference::objectIdentifier_>(0, "", "Failed to decode objectIdentifier",
                                                                   "Unable to encode the objectIdentifier"),
        Context<&BACnetObjectPropertyReference::propertyIdentifier_>(1, "", "Failed to decode propertyIdentifier",
                                                                     "Unable to encode the propertyIdentifier"),
        Context<&BACnetObjectPropertyReference::propertyArrayIndex_>(2, "PropertyArrayIndex",
                                                                     "propertyArrayIndex is present but malformed",
                                                                     "Unable to encode the propertyArrayIndex")
            .Optional(),
    }};

bool BACnetObjectPropertyReference::SetObjectPropertyReference(BACnetObjectIdentifier object, PropertyId property,
                                                               std::optional<uint32_t> arrayIndex) {
  objectIdentifier_.SetValue(object);
  propertyIdentifier_.SetValue(property);
  SetOrReset(propertyArrayIndex_, arrayIndex);
  return MarkValid();
}

}  // namespace QVRBACnetStack
