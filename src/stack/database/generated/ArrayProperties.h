// The arrays that no state keeps: from the stored values, from the host, or a default.

#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

// Declines only a single element that the host does not give, which the read engine's other sources may.
PropertyResult BuildArrayProperty(const ObjectContext& context, const PropertyRead& read);

// Around a read by the array rule: where it failed for want of memory, the answer is emptied and the read aborts.
PropertyResult CheckArrayElementInserted(PropertyResult result, const PropertyRead& read);

}  // namespace QVRBACnetStack
