#include "stack/services/cov/BACnetCOVNotificationRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { subscriber-process-identifier [0] Unsigned32, initiating-device-identifier [1] BACnetObjectIdentifier,
//     monitored-object-identifier [2] BACnetObjectIdentifier, time-remaining [3] Unsigned,
//     list-of-values [4] SEQUENCE OF BACnetPropertyValue }
constinit const Schema BACnetCOVNotificationRequest::kBody{
    .name = "BACnetCOVNotificationRequest",
    .fields = {
        Context<&BACnetCOVNotificationRequest::subscriberProcessIdentifier_>(0, "SubscriberProcessIdentifier")
            .LoggedAs("subscriberProcessIdentifier"),
        Context<&BACnetCOVNotificationRequest::initiatingDeviceIdentifier_>(1, "InitiatingDeviceIdentifier")
            .LoggedAs("initiatingDeviceIdentifier")
            .DeviceOnly("initiatingDeviceIdentifier is not a Device object, objectType=[%u]"),
        Context<&BACnetCOVNotificationRequest::monitoredObjectIdentifier_>(2, "MonitoredObjectIdentifier")
            .LoggedAs("monitoredObjectIdentifier"),
        Context<&BACnetCOVNotificationRequest::timeRemaining_>(3, "TimeRemaining").LoggedAs("timeRemaining"),
        Context<&BACnetCOVNotificationRequest::values_>(4, "ListOfValues")
            .LoggedAs("listOfValues")
            .OnCopyFailed("Failed to clone/insert a property value while cloning %s"),
    }};

constinit const Schema BACnetConfirmedCOVNotificationRequest::kSchema{
    .name = "BACnetConfirmedCOVNotificationRequest",
    .datatype = Datatype::confirmedCovNotificationRequest,
    .typeName = "ConfirmedCovNotificationRequest",
    .cloneFailed = "Out of memory when cloning %s",
    .copiedBy = "Clone",
    .fields = {FieldsOf(kBody, "Failed to decode the cov notification request")}};

constinit const Schema BACnetUnconfirmedCOVNotificationRequest::kSchema{
    .name = "BACnetUnconfirmedCOVNotificationRequest",
    .datatype = Datatype::unconfirmedCovNotificationRequest,
    .typeName = "UnconfirmedCovNotificationRequest",
    .cloneFailed = "Out of memory when cloning %s",
    .copiedBy = "Clone",
    .fields = {FieldsOf(kBody, "Failed to decode the cov notification request")}};

bool BACnetCOVNotificationRequest::SetCOVNotificationRequest(uint32_t subscriberProcess, uint32_t initiatingDevice,
                                                             ObjectType type, uint32_t instance,
                                                             uint32_t timeRemaining) {
  const BACnetPrimitiveObjectIdentifier device(ObjectType::device, initiatingDevice);
  if (!device.IsValid()) return Log().Error("Failed to set the initiating device identifier");
  const BACnetPrimitiveObjectIdentifier object(type, instance);
  if (!object.IsValid()) return Log().Error("Failed to set the monitored object identifier");

  subscriberProcessIdentifier_.SetValue(subscriberProcess);
  initiatingDeviceIdentifier_.SetValue(device.GetValue());
  monitoredObjectIdentifier_.SetValue(object.GetValue());
  timeRemaining_.SetValue(timeRemaining);
  return true;
}

BACnetConfirmedCOVNotificationRequest::BACnetConfirmedCOVNotificationRequest(uint32_t subscriberProcess,
                                                                             uint32_t initiatingDevice, ObjectType type,
                                                                             uint32_t instance,
                                                                             uint32_t timeRemaining) {
  SetCOVNotificationRequest(subscriberProcess, initiatingDevice, type, instance, timeRemaining);
  if (!Revalidate()) Log().Error("Failed to set the confirmed cov notification request");
}

BACnetUnconfirmedCOVNotificationRequest::BACnetUnconfirmedCOVNotificationRequest(uint32_t subscriberProcess,
                                                                                 uint32_t initiatingDevice,
                                                                                 ObjectType type, uint32_t instance,
                                                                                 uint32_t timeRemaining) {
  SetCOVNotificationRequest(subscriberProcess, initiatingDevice, type, instance, timeRemaining);
  if (!Revalidate()) Log().Error("Failed to set the cov notification request");
}

}  // namespace QVRBACnetStack
