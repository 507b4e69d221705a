/*
 * Gives the schema for a value aimed at one property of an object, with an optional array index
 * and an optional command priority, and copies it by member. Rows follow tags 0 to 4. Both
 * optional rows have a message of their own for an opening tag, since an Unsigned is sent as a
 * plain primitive. The priority row also carries the range 1 to 16, so a priority of 17 is
 * reported as out of domain and not as malformed.
 */
#include "stack/types/properties/BACnetObjectPropertyValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {

// BACnetObjectPropertyValue ::= SEQUENCE {
//   object-identifier [0], property-identifier [1], property-array-index [2] Unsigned OPTIONAL,
//   value [3] ABSTRACT-SYNTAX.&Type, priority [4] Unsigned (1..16) OPTIONAL }
constinit const Schema BACnetObjectPropertyValue::kSchema{
    .name = "BACnetObjectPropertyValue",
    .datatype = Datatype::objectPropertyValue,
    .noRoom = kSilent,
    .cloneFailed = "Out of memory when cloning BACnetObjectPropertyValue",
    .copyFailed = "failed to clone propertyValue",
    .copiedInvalid = "failed to copy the propertyValue",
    .rendersTags = false,
    .fields = {
        Context<&BACnetObjectPropertyValue::objectIdentifier_>(0, "ObjectIdentifier",
                                                               "Failed to decode object-identifier"),
        Context<&BACnetObjectPropertyValue::propertyIdentifier_>(1, "PropertyIdentifier",
                                                                 "Failed to decode property-identifier"),
        Context<&BACnetObjectPropertyValue::propertyArrayIndex_>(2, "PropertyArrayIndex",
                                                                 "propertyArrayIndex is present but malformed")
            .Optional()
            .OnOpeningTag("propertyArrayIndex is sent as an opening tag"),
        Context<&BACnetObjectPropertyValue::value_>(3, "PropertyValue", "Failed to decode property-value"),
        Context<&BACnetObjectPropertyValue::priority_>(4, "Priority", "priority is present but malformed")
            .Optional()
            .OnOpeningTag("priority is sent as an opening tag")
            .Within(kHighestCommandPriority, kLowestCommandPriority,
                    "priority=[%u] is out of the defined domain (1-16)"),
    }};

BACnetObjectPropertyValue& BACnetObjectPropertyValue::operator=(const BACnetObjectPropertyValue& other) {
  return AssignWhole(*this, other, [&] {
    // This copies the base's share alone; each member below has to be named, or the target would
    // keep its former content.
    Constructed::operator=(other);
    objectIdentifier_ = other.objectIdentifier_;
    propertyIdentifier_ = other.propertyIdentifier_;
    propertyArrayIndex_ = other.propertyArrayIndex_;
    value_ = other.value_;
    // Copied even when the source has no priority. Skipping it then would leave an old priority,
    // say 8, attached to the new value.
    priority_ = other.priority_;
  });
}

}  // namespace QVRBACnetStack
