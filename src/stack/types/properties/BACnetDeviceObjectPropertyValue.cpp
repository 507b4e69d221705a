/*
 * Lays out, as a table of five context-tagged rows, a property value that also names its device,
 * and copies such a value member by member. The rows stand in the order of their tags, 0 to 4, and
 * the array index alone may be absent. The table serves the codec that the class inherits, but the
 * assignment does not consult it, so a new member needs both a row and a line in the assignment.
 */
#include "stack/types/properties/BACnetDeviceObjectPropertyValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetDeviceObjectPropertyValue ::= SEQUENCE { device-identifier [0], object-identifier [1], property-identifier [2],
//     property-array-index [3] Unsigned OPTIONAL, property-value [4] ABSTRACT-SYNTAX.&Type }
constinit const Schema BACnetDeviceObjectPropertyValue::kSchema{
    .name = "BACnetDeviceObjectPropertyValue",
    .datatype = Datatype::deviceObjectPropertyValue,
    .noRoom = kSilent,
    .copyFailed = "failed to clone propertyValue",
    .copiedBy = "BACnetDeviceObjectPropertyValue",
    .clonesIncompletely = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetDeviceObjectPropertyValue::deviceIdentifier_>(0, "DeviceIdentifier",
                                                                     "Failed to decode device-identifier"),
        Context<&BACnetDeviceObjectPropertyValue::objectIdentifier_>(1, "ObjectIdentifier",
                                                                     "Failed to decode object-identifier"),
        Context<&BACnetDeviceObjectPropertyValue::propertyIdentifier_>(2, "PropertyIdentifier",
                                                                       "Failed to decode property-identifier"),
        Context<&BACnetDeviceObjectPropertyValue::propertyArrayIndex_>(3, "PropertyArrayIndex",
                                                                       "propertyArrayIndex is present but malformed")
            .Optional(),
        Context<&BACnetDeviceObjectPropertyValue::value_>(4, "PropertyValue", "Failed to decode property-value"),
    }};

BACnetDeviceObjectPropertyValue& BACnetDeviceObjectPropertyValue::operator=(
    const BACnetDeviceObjectPropertyValue& other) {
  // The copy constructor comes through here too. The value is held through an owner and its copy
  // can run out of memory, so the copying is handed to AssignWhole as one step instead of being
  // done bare.
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    deviceIdentifier_ = other.deviceIdentifier_;
    objectIdentifier_ = other.objectIdentifier_;
    propertyIdentifier_ = other.propertyIdentifier_;
    propertyArrayIndex_ = other.propertyArrayIndex_;
    value_ = other.value_;
  });
}

}  // namespace QVRBACnetStack
