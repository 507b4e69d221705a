#include "stack/profile/BACnetDBPropertyProfile.h"

#include "stack/encoding/Allocation.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/profile/ObjectProfile.h"

namespace QVRBACnetStack {

bool BACnetDBPropertyProfile::GetPropertyProfile(ObjectType objectType, PropertyId property,
                                                 BACnetPropertyProfile& profile) {
  profile.Clear();
  const ObjectProfile* object = ObjectProfile::Of(objectType);
  if (!object || !object->Has(property)) return false;
  profile = object->Profiles()[property];
  return true;
}

bool BACnetDBPropertyProfile::GetListOfRequiredProperties(ObjectType objectType, std::set<PropertyId>& properties) {
  const ObjectProfile* object = ObjectProfile::Of(objectType);
  if (!object) {
    return Log().Error("objectType=[%u] is not a standard BACnet object or is not currently supported",
                       static_cast<unsigned>(objectType));
  }
  // What fitted before memory ran out stays in the set.
  const bool isWhole = TryAllocate([&] {
    object->Profiles().ForEach([&](PropertyId property, BACnetPropertyProfile profile) {
      if (profile.IsRequired()) properties.insert(property);
    });
  });
  return isWhole || Log().Error("Out of memory");
}

}  // namespace QVRBACnetStack
