// The properties of a device's own Device object that the stack keeps. Each operation declines any other.

#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

PropertyResult ReadDeviceProperty(const ObjectContext& context, const PropertyRead& read);
PropertyResult WriteDeviceProperty(BACnetDBDevice& device, const PropertyWrite& write);
// Of either list. All of the elements are removed, or none.
PropertyResult RemoveTimeSynchronizationRecipients(BACnetDBDevice& device, const PropertyWrite& elements);

PropertyResult BuildActiveCOVSubscriptions(const ObjectContext& context, const PropertyRead& read);

}  // namespace QVRBACnetStack
