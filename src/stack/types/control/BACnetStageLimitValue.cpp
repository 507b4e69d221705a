/*
 * Codes a stage limit as three application-tagged values in a fixed order. With no context tags,
 * the two REALs are told apart by position alone.
 */
#include "stack/types/control/BACnetStageLimitValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetStageLimitValue ::= SEQUENCE { limit REAL, values BIT STRING, deadband REAL }
constinit const Schema BACnetStageLimitValue::kSchema{
    .name = "BACnetStageLimitValue",
    .datatype = Datatype::stageLimitValue,
    .noRoom = kSilent,
    .fields = {
        Application<&BACnetStageLimitValue::limit_>("Limit", "Failed to decode limit"),
        Application<&BACnetStageLimitValue::values_>("Values", "Failed to decode values"),
        Application<&BACnetStageLimitValue::deadband_>("Deadband", "Failed to decode deadband"),
    }};

// Written by hand so that the base and the members are copied as one step under AssignWhole. A new
// member must be added to this list, or copies will lack it.
BACnetStageLimitValue& BACnetStageLimitValue::operator=(const BACnetStageLimitValue& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    limit_ = other.limit_;
    values_ = other.values_;
    deadband_ = other.deadband_;
  });
}

}  // namespace QVRBACnetStack
