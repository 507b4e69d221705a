#include "stack/application/processors/properties/BACnetReadPropertyProcessor.h"

#include "stack/application/processors/BackupDeadline.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"

namespace QVRBACnetStack {

bool BACnetReadPropertyProcessor::Process(const ServiceContext& context, const BACnetReadPropertyRequest& request,
                                          BACnetComplexACKPDU& answer) {
  BACnetStackErrorContainer& error = context.error;
  const std::optional<BACnetObjectIdentifier> object = ResolveWildcardInstance(context, request.GetObjectIdentifier());
  if (!object) return Error(error, ErrorClass::object, ErrorCode::unknownObject);

  const PropertyId property = request.GetPropertyIdentifier();
  const std::optional<uint32_t> index = request.GetPropertyArrayIndex();
  auto value = TryMake<BACnetAbstractSyntaxType>();
  if (!value) return Abort(error, AbortReason::outOfResources, "Out of memory when creating the propertyValue");
  if (!ReadForPeer(context, *object, {property, index, *value, error})) {
    if (!error.IsSet()) error.SetAbort(AbortReason::other);
    return false;
  }

  auto ack =
      TryMake<BACnetReadPropertyACK>(object->GetObjectType(), object->GetInstance(), property, std::move(value), index);
  if (!ack) return Abort(error, AbortReason::outOfResources, "Out of memory when creating the rpmAck");
  if (!ack->IsValid()) return Abort(error, AbortReason::other, "The ReadPropertyACK could not be built");
  if (!answer.InsertReadPropertyACKAndCleanUpMemory(std::move(ack))) {
    return Abort(error, AbortReason::other, "Failed to set the ReadPropertyACK in the outgoing PDU");
  }
  ExtendBackupDeadline(context, *object);
  return true;
}

std::optional<BACnetObjectIdentifier> ResolveWildcardInstance(const ServiceContext& context,
                                                              BACnetObjectIdentifier object, const LogSite& site) {
  if (object.GetInstance() != BACnetObjectIdentifier::kNoInstance) return object;
  if (object.GetObjectType() == ObjectType::device) return context.device.GetDeviceIdentifier();
  if (object.GetObjectType() != ObjectType::networkPort) return object;

  const auto port =
      GetNetworkPortObjectInstanceFromNetworkParameters(context.device, context.parameters, context.callbacks);
  if (!port)
    return site.Error("failed to get the correct network port object that matches the incoming networkParameters");
  return BACnetObjectIdentifier(ObjectType::networkPort, *port);
}

bool ReadForPeer(const ServiceContext& context, BACnetObjectIdentifier object, const PropertyRead& request,
                 const LogSite& site) {
  PropertyRead read = request;
  read.forPeer = true;
  if (BACnetBusinessLogic::GetProperty(context.device, context.callbacks, object, read, &context.link)) return true;
  return site.Error(
      "Error occurred when getting the property for objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
      static_cast<unsigned>(object.GetObjectType()), object.GetInstance(), static_cast<unsigned>(read.property));
}

}  // namespace QVRBACnetStack
