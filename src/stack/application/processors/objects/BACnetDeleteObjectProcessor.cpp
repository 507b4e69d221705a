#include "stack/application/processors/objects/BACnetDeleteObjectProcessor.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

bool BACnetDeleteObjectProcessor::Process(const ServiceContext& context, const BACnetDeleteObjectRequest& request) {
  BACnetDBDevice& device = context.device;
  const BACnetObjectIdentifier object = request.GetObjectIdentifier();
  if (!device.ObjectExists(object)) {
    return Error(context.error, ErrorClass::object, ErrorCode::unknownObject,
                 "the object to be deleted does not exist");
  }
  if (!device.IsObjectDeletable(object)) {
    return Error(context.error, ErrorClass::object, ErrorCode::objectDeletionNotPermitted,
                 "the objects exists but cannot be deleted");
  }
  const auto& deleteAtHost = context.callbacks.CallbackDeleteObject;
  if (deleteAtHost && !deleteAtHost(device.GetDeviceInstance(), object)) {
    return Error(context.error, ErrorClass::object, ErrorCode::objectDeletionNotPermitted,
                 "the host declined to delete objectType=[%u], objectInstance=[%u]",
                 static_cast<unsigned>(object.GetObjectType()), object.GetInstance());
  }
  device.DeleteObject(object);
  return true;
}

}  // namespace QVRBACnetStack
