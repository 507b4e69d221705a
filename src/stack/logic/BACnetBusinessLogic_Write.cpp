/*
 * Writes one property and sees to what follows from the write. SetProperty first runs
 * SetPropertyWithoutChannelFanOut, which checks value, object and property and hands over to a
 * PropertyWriter; only after success is a channel's present value passed on.
 * QueueEventReevaluationAfterWrite is a separate step that maps the written property to the
 * evaluation it calls for and has the device queue it.
 */
#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/PropertyWriter.h"
#include "stack/logic/channels/ChannelFanOut.h"
#include "stack/objects/StateRoles.h"

namespace QVRBACnetStack {
namespace {

std::optional<BACnetObjectIdentifier> FindMonitoredObject(const BACnetDBDevice& device, uint32_t enrollmentInstance) {
  const auto* monitor = FindRole<ObjectMonitor>(device.FindState({ObjectType::eventEnrollment, enrollmentInstance}));
  return monitor ? monitor->GetMonitoredLocalObject(device.GetDeviceInstance()) : std::nullopt;
}

// Walks the object list itself, which needs no memory.
bool IsMonitoredByEnrollment(const BACnetDBDevice& device, BACnetObjectIdentifier object) {
  // An enrollment without a local monitored object yields an empty optional, which equals no
  // object and so cannot match by accident. The walk ends at the first match.
  return std::ranges::any_of(device.GetObjects(), [&](BACnetObjectIdentifier enrollment) {
    return enrollment.GetObjectType() == ObjectType::eventEnrollment &&
           FindMonitoredObject(device, enrollment.GetInstance()) == object;
  });
}

}  // namespace

bool BACnetBusinessLogic::SetProperty(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                      BACnetObjectIdentifier object, const PropertyWrite& write,
                                      const WriteOrigin& origin) {
  if (!SetPropertyWithoutChannelFanOut(device, callbacks, object, write, origin)) return false;
  const ObjectContext context{device, callbacks, object};
  // Values set while an object is being created are not fanned out. The outcome of the propagation
  // is not returned either: true says only that the channel's own write succeeded.
  if (!origin.creating && IsChannelPresentValue(context.AddressOf(write.property, write.arrayIndex))) {
    PropagateChannelPresentValue(context, write.value, write.priority, origin.receivingLink);
  }
  return true;
}

bool BACnetBusinessLogic::SetPropertyWithoutChannelFanOut(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                                          BACnetObjectIdentifier object, const PropertyWrite& write,
                                                          const WriteOrigin& origin) {
  // Must come first, since the checks below record their failures in the same container.
  write.error.Clear();
  if (!write.value.IsValid()) {
    return Abort(write.error, AbortReason::other, "Abstract syntax type to store the value does not exist");
  }
  BACnetPropertyProfile profile;
  // The left side fills the profile that the writer takes, so the two cannot be swapped.
  return ValidateObjectAndProperty(device, object, write.property, profile, write.error) &&
         PropertyWriter({device, callbacks, object}, write, origin, profile).Run();
}

// The profile may be used only after a true result. The object is checked first so that a missing
// one is not reported as an unknown property.
bool BACnetBusinessLogic::ValidateObjectAndProperty(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                                                    PropertyId property, BACnetPropertyProfile& profile,
                                                    BACnetStackErrorContainer& error) {
  if (!device.ObjectExists(object)) {
    return Error(error, ErrorClass::object, ErrorCode::unknownObject, "Object does not exist");
  }
  if (!device.IsPropertyEnabled(object, property)) {
    return Error(error, ErrorClass::property, ErrorCode::unknownProperty, "Property does not exist");
  }
  if (!device.GetPropertyDescriptor(object, property, profile)) {
    return Error(error, ErrorClass::property, ErrorCode::unknownProperty,
                 "PANIC - should not be possible to error here");
  }
  return true;
}

void BACnetBusinessLogic::QueueEventReevaluationAfterWrite(BACnetDBDevice& device, BACnetObjectIdentifier object,
                                                           PropertyId property) {
  ObjectState* reporting = device.FindAlarmAndEventState(object);
  switch (property) {
    case PropertyId::faultHighLimit:
    case PropertyId::faultLowLimit:
      if (reporting) device.QueueEventReevaluation(object);
      break;
    case PropertyId::outOfService: {
      const auto* evaluator = FindRole<ReliabilityEvaluator>(reporting);
      // An evaluator that is not inhibited gets nothing queued here.
      if (evaluator && evaluator->IsReliabilityEvaluationInhibited()) device.AddPendingReliabilityEvaluation(object);
      break;
    }
    case PropertyId::reliability:
      // The walk over the object list runs only when the object has no event state of its own,
      // which spares the cost in the other case.
      if (reporting || IsMonitoredByEnrollment(device, object)) device.AddPendingReliabilityEvaluation(object);
      break;
    case PropertyId::eventDetectionEnable:
    case PropertyId::eventAlgorithmInhibit:
    case PropertyId::reliabilityEvaluationInhibit:
      // An enrollment passes the work to the object it watches. Writing eventAlgorithmInhibit to
      // an enrollment that monitors analogInput 3 queues analogInput 3, not the enrollment;
      // without a local monitored object nothing is queued.
      if (object.GetObjectType() != ObjectType::eventEnrollment) {
        if (reporting) device.AddPendingReliabilityEvaluation(object);
      } else if (const auto monitored = FindMonitoredObject(device, object.GetInstance())) {
        device.AddPendingReliabilityEvaluation(*monitored);
      }
      break;
    default:
      break;
  }
}

}  // namespace QVRBACnetStack
