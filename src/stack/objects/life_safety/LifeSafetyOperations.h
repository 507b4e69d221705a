// What concerns a device's Life Safety objects together: whom an operation reaches, and how zones follow their members.

#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

enum class LifeSafetyOperation : uint32_t;

// To one object, or without one to every Point and then every Zone. A zone passes the operation on to its members in
// this device. No object gets it twice.
void ApplyLifeSafetyOperation(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                              std::optional<BACnetObjectIdentifier> object, LifeSafetyOperation operation);

// Derives the values of every zone that is in service anew, and reports those that change.
void EvaluateLifeSafetyZones(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks);

// After a write that the host or the stored values took: a zone that returns to service follows its members again.
void AfterOutOfServiceWrite(const ObjectContext& context, PropertyId property, const BACnetAbstractSyntaxType& value);

}  // namespace QVRBACnetStack
