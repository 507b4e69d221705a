#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// What the classes that name an object, or a device, do alike with their identifier members. A refusal is logged under
// the caller's name and leaves the member as it was.

bool AssignObject(BACnetPrimitiveObjectIdentifier& member, ObjectType type, uint32_t instance,
                  const LogSite& site = {});
bool AssignDevice(BACnetPrimitiveObjectIdentifier& member, uint32_t instance, const LogSite& site = {});

bool NamesDevice(const BACnetPrimitiveObjectIdentifier& member, uint32_t instance);
bool IsAbsentOrDevice(const BACnetPrimitiveObjectIdentifier& member);

}  // namespace QVRBACnetStack
