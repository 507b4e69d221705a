/*
 * Describes the result of reading one property: what was read, then either its value or an error.
 * Two schemas work together: the outer one lists the identifying fields, and its last row takes in
 * the inner one, which holds the two outcomes. Copying and the size estimate are written by hand,
 * and both have to follow any change to the members.
 */
#include "stack/types/properties/BACnetPropertyAccessResult.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetPropertyAccessResult ::= SEQUENCE { object-identifier [0] BACnetObjectIdentifier,
//     property-identifier [1] BACnetPropertyIdentifier, property-array-index [2] Unsigned OPTIONAL,
//     device-identifier [3] BACnetObjectIdentifier OPTIONAL,
//     access-result CHOICE { property-value [4] ABSTRACT-SYNTAX.&Type, property-access-error [5] Error } }
constinit const Schema BACnetPropertyAccessResult::kSchema{
    .name = "BACnetPropertyAccessResult",
    .datatype = Datatype::propertyAccessResult,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .cloneFailed = "Failed to copy the property access result",
    .isCopyNotMadeSilent = true,
    .fields = {
        Context<&BACnetPropertyAccessResult::objectIdentifier_>(0, "ObjectIdentifier", "object-id"),
        Context<&BACnetPropertyAccessResult::propertyIdentifier_>(1, "PropertyIdentifier", "property-id"),
        Context<&BACnetPropertyAccessResult::propertyArrayIndex_>(2, "PropertyArrayIndex",
                                                                  "propertyArrayIndex is present but malformed")
            .Optional(),
        Context<&BACnetPropertyAccessResult::deviceIdentifier_>(3, "DeviceIdentifier",
                                                                "deviceIdentifier is present but malformed")
            .Optional(),
        FieldsOf(kAccessResult, kSilent, "access-result"),
    }};

// The choice has no tag of its own in the sequence, so its arms carry on the outer numbering with
// 4 and 5. An unknown tag here is refused without a message from this table.
constinit const Schema BACnetPropertyAccessResult::kAccessResult{
    .name = "BACnetPropertyAccessResult",
    .arms =
        {
            Context<&BACnetPropertyAccessResult::propertyValue_>(4, "PropertyValue", "property-value"),
            Context<&BACnetPropertyAccessResult::propertyAccessError_>(5, "PropertyAccessError",
                                                                       "property-access-error"),
        },
    .badTag = {"access-result tag", UnlessSet(RejectReason::invalidTag)},
    .unknownArm = kSilent};

size_t BACnetPropertyAccessResult::GetMinimumMemoryCount() const {
  // The opening and closing tags around an outcome; tag numbers 4 and 5 each fit in a single
  // octet.
  constexpr size_t kBrackets = 2;
  size_t count = BACnetConstructed::GetMinimumMemoryCount();
  // Adds the share of an outcome that is not held, measured on a default-constructed one. A result
  // with a value gains the error's minimum plus 2, and one with neither gains both shares.
  if (!propertyValue_) count += BACnetAbstractSyntaxType().GetMinimumMemoryCount() + kBrackets;
  if (!propertyAccessError_) count += BACnetError().GetMinimumMemoryCount() + kBrackets;
  return count;
}

BACnetPropertyAccessResult& BACnetPropertyAccessResult::operator=(const BACnetPropertyAccessResult& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    objectIdentifier_ = other.objectIdentifier_;
    propertyIdentifier_ = other.propertyIdentifier_;
    propertyArrayIndex_ = other.propertyArrayIndex_;
    deviceIdentifier_ = other.deviceIdentifier_;
    // Both outcomes are copied, the empty one too, so that a target that held an error does not
    // keep it beside a new value.
    propertyValue_ = other.propertyValue_;
    propertyAccessError_ = other.propertyAccessError_;
  });
}

}  // namespace QVRBACnetStack
