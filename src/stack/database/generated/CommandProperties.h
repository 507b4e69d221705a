// What follows from a commandable object's priority array, whether its state keeps that or the host (clause 19.2).

#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class BACnetTimeStamp;

// Priority_Array, Present_Value, Current_Command_Priority, and the command history unless a state keeps that.
PropertyResult ReadCommandProperty(const ObjectContext& context, const PropertyRead& read);

// Notes who wrote a slot, and when; either may be null. False for an object that shows neither.
bool RecordValueSource(BACnetDBDevice& device, BACnetObjectIdentifier object, uint8_t priority, bool relinquish,
                       const BACnetValueSource* source, const BACnetTimeStamp* time);
// The same for a write of `target` that another object of the device, the `writer`, has handed to the host.
void RecordWriteByObject(const ObjectContext& writer, const PropertyAddress& target, uint8_t priority, bool relinquish);
BACnetValueSource AsValueSource(const ObjectContext& writer);
// The local time now; invalid without a source to record it for, and without a clock.
BACnetTimeStamp GetCommandTime(const ObjectContext& context, const BACnetValueSource* source);

}  // namespace QVRBACnetStack
