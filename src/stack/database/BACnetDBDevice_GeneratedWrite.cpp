/*
 * Carries out property writes and the removal of list elements for the objects of a device.
 * SetGeneratedPropertyValue deals with a new object identifier separately, then offers the write
 * to the object's own state, its alarm-and-event state and the device properties, in an order that
 * depends on the object type. As with reads, declined passes the write on, and any other result
 * ends it. Refusals leave their reason in write.error.
 */
#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/generated/DeviceProperties.h"
#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/ObjectStateTable.h"
#include "stack/objects/access/BACnetStackAccessUser.h"

namespace QVRBACnetStack {

// The stack renumbers a device, since its data links and the other devices are concerned too.
static bool RenumberDevice(BACnetInterface& stack, uint32_t oldInstance, uint32_t newInstance) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;
  // Writing the present number again must not count as a clash, since the lookup would find the
  // device itself. Changing 5 to 5 skips the lookup; changing 5 to 8 is refused if a local device
  // 8 exists.
  if (newInstance != oldInstance && stack.GetDatabase().GetDBDevice(newInstance)) {
    return Here().Error("Cannot set the device instance to [%u]: another local device already has it", newInstance);
  }
  return stack.UpdateDeviceInstance(oldInstance, newInstance);
}

// Checks the value first, then renames, then raises the database revision and informs the host. A
// refused write returns before the last two steps, so neither happens without a rename.
static PropertyResult WriteObjectIdentifier(const ObjectContext& context, const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;
  const auto* written = write.value.GetAs<BACnetPrimitiveObjectIdentifier>();
  if (!written) {
    Here().Error("Trying to set the objectIdentifier with a value that is not an objectIdentifier");
    return PropertyResult::declined;
  }
  const BACnetObjectIdentifier renumbered = written->GetValue();
  // BACnet instances have 22 bits and the highest, 4194303, is reserved, so it is refused here
  // before anything is changed.
  if (renumbered.GetInstance() > BACnetObjectIdentifier::kMaxInstance) {
    return Error({write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "Cannot set the objectIdentifier to the reserved instance=[%u]", renumbered.GetInstance());
  }

  BACnetDBDevice& device = context.device;
  // Built before the rename, so the host is told of the change under the address by which it knows
  // the object.
  const PropertyAddress oldAddress = context.AddressOf(write.property, write.arrayIndex);
  const bool isDevice =
      context.object.GetObjectType() == ObjectType::device && renumbered.GetObjectType() == ObjectType::device;
  // A device without an interface has no stack to renumber it and goes through
  // UpdateObjectIdentifier, as does a write that pairs a device with another object type.
  if (isDevice && device.GetInterface()) {
    if (!RenumberDevice(*device.GetInterface(), context.GetInstance(), renumbered.GetInstance())) {
      return write.Refuse(ErrorCode::duplicateObjectId);
    }
  } else if (!device.UpdateObjectIdentifier(context.object, renumbered)) {
    return write.Refuse(ErrorCode::valueOutOfRange);
  }
  device.IncrementDatabaseRevision();

  // The host is told, not asked.
  if (const auto& callback = context.callbacks.CallbackSetPropertyObjectIdentifier) {
    ErrorCode ignored = ErrorCode::success;
    // The rename is complete by now, so neither the callback's result nor its error code alters
    // the served result.
    callback(oldAddress, {renumbered.GetObjectType(), renumbered.GetInstance()}, 0, ignored);
  }
  return PropertyResult::served;
}

// Most objects without a state are the host's, but a log or a Notification Class is nothing without one.
static PropertyResult WriteWithoutState(const ObjectContext& context, const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;
  switch (context.object.GetObjectType()) {
    case ObjectType::networkPort:
      return WriteNetworkPortProperty(context, write);
    case ObjectType::notificationClass:
      return Error({write.error, Here()}, ErrorClass::object, ErrorCode::unknownObject,
                   "notificationClass object with objectInstance=[%u] does not exist", context.GetInstance());
    case ObjectType::trendLog:
    case ObjectType::trendLogMultiple:
      return Abort({write.error, Here()}, AbortReason::other, "trend log does not exist");
    case ObjectType::eventLog:
      return Abort({write.error, Here()}, AbortReason::other, "event log does not exist");
    case ObjectType::accessUser:
      // The user state is made on demand, so a write can be the first use of an Access User.
      // Without one there is nowhere to put the value, and the write aborts.
      if (auto* user = BACnetStackAccessUser::GetOrCreateAccessUser(context))
        return user->WriteGenerated(context, write);
      return Abort(write.error, AbortReason::outOfResources);
    default:
      return PropertyResult::declined;
  }
}

// An object that reports events must not be pointed at a class that is not there.
static bool CheckNotificationClass(const ObjectContext& context, const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;
  const ObjectType type = context.object.GetObjectType();
  const bool reportsEvents = type == ObjectType::eventEnrollment || type == ObjectType::alertEnrollment ||
                             context.device.FindAlarmAndEventState(context.object);
  const auto* number = write.value.GetAs<BACnetPrimitiveUINT>();
  // A value that is not an unsigned number passes, leaving its type to be judged by whoever takes
  // the write. A Notification Class object is exempt, as its own property does not point at
  // another object.
  if (!reportsEvents || type == ObjectType::notificationClass || !number) return true;

  const uint32_t instance = number->GetValue();
  // The range is tested first, so an identifier is built only from an instance that fits. Writing
  // 20 passes if notificationClass 20 exists in this device and fails with valueOutOfRange if not.
  if (instance <= BACnetObjectIdentifier::kMaxInstance &&
      context.device.ObjectExists({ObjectType::notificationClass, instance})) {
    return true;
  }
  return Error({write.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
               "Notification_Class=[%u] names no Notification Class object", instance);
}

PropertyResult BACnetDBDevice::SetGeneratedPropertyValue(BACnetObjectIdentifier object,
                                                         const BACnetStackCallbacks& callbacks,
                                                         const PropertyWrite& write) {
  if (!ObjectExists(object)) {
    Log().Error("object does not exist");
    return PropertyResult::declined;
  }
  const ObjectContext context{*this, callbacks, object};
  // Handled before any state is looked up, because renaming concerns the device's database and not
  // a single object's state.
  if (write.property == PropertyId::objectIdentifier) return WriteObjectIdentifier(context, write);

  ObjectState* state = FindState(object);
  const bool askedLast = IsAskedAfterReporting(object.GetObjectType());
  PropertyResult result = PropertyResult::declined;
  if (!askedLast) result = state ? state->WriteGenerated(context, write) : WriteWithoutState(context, write);
  if (!result.IsDeclined()) return result;

  // Has to come before the alarm-and-event state is written, so that a bad class number is not
  // stored there. A failed check has already filled write.error.
  if (write.property == PropertyId::notificationClass && !CheckNotificationClass(context, write)) {
    return PropertyResult::failed;
  }
  if (IsIntrinsicReportingProperty(object, write.property)) {
    // Relies on the test above being true only for objects with an alarm-and-event state, as the
    // pointer is not checked.
    result = FindAlarmAndEventState(object)->WriteGenerated(context, write);
  }
  if (result.IsDeclined() && askedLast && state) result = state->WriteGenerated(context, write);
  // The device properties come last here, after the states, whereas a read asks them before the
  // states.
  if (result.IsDeclined() && object == GetDeviceIdentifier()) result = WriteDeviceProperty(*this, write);
  return result;
}

// Unlike a write, a removal asks just one place: the recipient lists for the device object, or the
// object's own state for others. The alarm-and-event state takes no part.
PropertyResult BACnetDBDevice::RemoveGeneratedPropertyValueElement(BACnetObjectIdentifier object,
                                                                   const BACnetStackCallbacks& callbacks,
                                                                   const PropertyWrite& elements) {
  if (!ObjectExists(object)) {
    Log().Error("object does not exist");
    return PropertyResult::declined;
  }
  if (object == GetDeviceIdentifier()) return RemoveTimeSynchronizationRecipients(*this, elements);
  const ObjectContext context{*this, callbacks, object};
  // Called for its effect: the user state must exist before FindState looks for it below.
  if (object.GetObjectType() == ObjectType::accessUser && !BACnetStackAccessUser::GetOrCreateAccessUser(context)) {
    return Abort(elements.error, AbortReason::outOfResources);
  }
  ObjectState* state = FindState(object);
  return state ? state->RemoveListElements(context, elements) : PropertyResult::declined;
}

}  // namespace QVRBACnetStack
