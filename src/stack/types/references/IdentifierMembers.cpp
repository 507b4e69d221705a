#include "stack/types/references/IdentifierMembers.h"

namespace QVRBACnetStack {

bool AssignObject(BACnetPrimitiveObjectIdentifier& member, ObjectType type, uint32_t instance, const LogSite& site) {
  const BACnetPrimitiveObjectIdentifier identifier(type, instance);
  if (!identifier.IsValid()) {
    return site.Error("Failed to set the object identifier, objectType=[%u], objectInstance=[%u]",
                      static_cast<unsigned>(type), instance);
  }
  return member.SetValue(identifier.GetValue());
}

bool AssignDevice(BACnetPrimitiveObjectIdentifier& member, uint32_t instance, const LogSite& site) {
  if (instance > BACnetObjectIdentifier::kNoInstance) {
    return site.Error("The device instance=[%u] is out of range", instance);
  }
  return member.SetValue(ObjectType::device, instance);
}

bool NamesDevice(const BACnetPrimitiveObjectIdentifier& member, uint32_t instance) {
  return member.IsValid() && member.GetObjectType() == ObjectType::device && member.GetInstance() == instance;
}

bool IsAbsentOrDevice(const BACnetPrimitiveObjectIdentifier& member) {
  return !member.IsValid() || member.GetObjectType() == ObjectType::device;
}

}  // namespace QVRBACnetStack
