#pragma once

#include <set>

#include "stack/encoding/ObjectType.h"
#include "stack/encoding/PropertyId.h"
#include "stack/profile/BACnetPropertyProfile.h"

namespace QVRBACnetStack {

// The constant table of the properties of every standard object type, the same for every device.
class BACnetDBPropertyProfile {
 public:
  // False, with the profile cleared and nothing logged, when objects of the type cannot have the property.
  static bool GetPropertyProfile(ObjectType objectType, PropertyId property, BACnetPropertyProfile& profile);

  // Adds the properties that every object of the type has; what the set already holds stays.
  // False when the type is not a standard one, and when memory runs out.
  static bool GetListOfRequiredProperties(ObjectType objectType, std::set<PropertyId>& properties);
};

}  // namespace QVRBACnetStack
