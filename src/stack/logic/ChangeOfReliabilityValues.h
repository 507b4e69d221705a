#pragma once

#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

class BACnetNotificationParametersChangeOfReliability;

// Gives a CHANGE_OF_RELIABILITY notification the properties that Table 13-5 lists for the object's type, as far as the
// object has them. When none can be read, the values that it holds stay.
void FillChangeOfReliabilityPropertyValues(const ObjectContext& context,
                                           BACnetNotificationParametersChangeOfReliability& parameters);

}  // namespace QVRBACnetStack
