// How a write of a Channel's Present_Value reaches the Channel's members (clause 12.53.5).

#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class BACnetDataLink;

// Whether a successful write of this is to be passed on.
bool IsChannelPresentValue(const PropertyAddress& written);

// A member that fails stops nothing: the outcome shows in the Channel's Write_Status and Reliability.
void PropagateChannelPresentValue(const ObjectContext& channel, const BACnetAbstractSyntaxType& value, uint8_t priority,
                                  BACnetDataLink* receivingLink);

// For the write services. True, with "busy" recorded, for the Present_Value of a Channel whose last write has not
// ended.
bool RefuseChannelWriteInProgress(const BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                                  BACnetStackErrorContainer& error);

}  // namespace QVRBACnetStack
