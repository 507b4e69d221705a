#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

class BACnetDeviceObjectPropertyReference;
class BACnetNotificationParametersChangeOfReliability;

// Gives a CHANGE_OF_RELIABILITY notification the properties that Table 13-5 lists for the object's type, as far as the
// object has them. When none can be read, the values that it holds stay.
void FillChangeOfReliabilityPropertyValues(const ObjectContext& context,
                                           BACnetNotificationParametersChangeOfReliability& parameters);

// What an Event Enrollment could read of the object that it monitors; the rest is not valid.
struct MonitoredObjectValues {
  BACnetAbstractSyntaxType value;
  BACnetAbstractSyntaxType reliability;
  BACnetAbstractSyntaxType statusFlags;
};

// The same for an Event Enrollment, which reports its reference and these values.
void ReplaceEventEnrollmentChangeOfReliabilityPropertyValues(
    const BACnetDeviceObjectPropertyReference& reference, const MonitoredObjectValues& monitored,
    BACnetNotificationParametersChangeOfReliability& parameters);

}  // namespace QVRBACnetStack
