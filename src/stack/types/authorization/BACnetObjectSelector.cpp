/*
 * Reads a selector that is one of three things, told apart by application tag alone: NULL for no
 * object, an object identifier for one object, or an object type for all objects of that type. An
 * input that starts with 0xC4, for example, is application tag 12 with four octets of content and
 * so fills object_. Empty input is turned away before the schema is consulted.
 */
#include "stack/types/authorization/BACnetObjectSelector.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetObjectSelector ::= CHOICE { none NULL, object BACnetObjectIdentifier, object-type BACnetObjectType }
constinit const Schema BACnetObjectSelector::kSchema{.name = "BACnetObjectSelector",
                                                     .datatype = Datatype::objectSelector,
                                                     .noRoom = kSilent,
                                                     .invalid = "Invalid %s",
                                                     .arms =
                                                         {
                                                             Application<&BACnetObjectSelector::none_>("None"),
                                                             Application<&BACnetObjectSelector::object_>("Object"),
                                                             Application<&BACnetObjectSelector::type_>("ObjectType"),
                                                         },
                                                     .badTag = {kSilent, RejectReason::other},
                                                     .wrongTagClass = "ObjectSelector variants are application-tagged",
                                                     .unknownArm = "Invalid ObjectSelector tag=[%u]",
                                                     .unchosenIsUnequal = true};

size_t BACnetObjectSelector::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Reject(error, RejectReason::other);
  // The qualified name bypasses virtual dispatch. A plain call to Decode would come back to this
  // override without end.
  return BACnetConstructed::Decode(input, error);
}

}  // namespace QVRBACnetStack
