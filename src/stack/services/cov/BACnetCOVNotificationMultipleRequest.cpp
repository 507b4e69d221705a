#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {
namespace {

using Body = BACnetCOVNotificationMultipleRequest;

constexpr const char* kDecodeFailed = "Failed to decode the cov notification multiple request";
constexpr const char* kSetFailed = "Failed to set the cov notification multiple request";

}  // namespace

// SEQUENCE { subscriber-process-identifier [0] Unsigned32, initiating-device-identifier [1] BACnetObjectIdentifier,
//     time-remaining [2] Unsigned, timestamp [3] BACnetDateTime OPTIONAL, list-of-cov-notifications [4] SEQUENCE OF }
constinit const Schema Body::kBody{
    .name = "BACnetCOVNotificationMultipleRequest",
    .fields = {
        Context<&Body::subscriberProcessIdentifier_>(0, "SubscriberProcessIdentifier")
            .LoggedAs("subscriberProcessIdentifier"),
        Context<&Body::initiatingDeviceIdentifier_>(1, "InitiatingDeviceIdentifier")
            .LoggedAs("initiatingDeviceIdentifier")
            .DeviceOnly("initiatingDeviceIdentifier is not a Device object, objectType=[%u]"),
        Context<&Body::timeRemaining_>(2, "TimeRemaining").LoggedAs("timeRemaining"),
        Context<&Body::timestamp_>(3, "Timestamp", "timestamp is present but malformed", "Failed to encode timestamp")
            .StrictlyOptionalBeforeAnyTag()
            .Records(RejectReason::invalidTag),
        Context<&Body::notifications_>(4, "ListOfCovNotifications")
            .LoggedAs("listOfCovNotifications")
            .OnCopyFailed("Failed to clone/insert a CovNotification while cloning %s"),
    }};

constinit const Schema BACnetConfirmedCOVNotificationMultipleRequest::kSchema{
    .name = "BACnetConfirmedCOVNotificationMultipleRequest",
    .datatype = Datatype::confirmedCovNotificationMultipleRequest,
    .typeName = "ConfirmedCovNotificationMultipleRequest",
    .cloneFailed = "Out of memory when cloning %s",
    .copiedBy = "Clone",
    .fields = {FieldsOf(kBody, kDecodeFailed)}};

constinit const Schema BACnetUnconfirmedCOVNotificationMultipleRequest::kSchema{
    .name = "BACnetUnconfirmedCOVNotificationMultipleRequest",
    .datatype = Datatype::unconfirmedCovNotificationMultipleRequest,
    .typeName = "UnconfirmedCovNotificationMultipleRequest",
    .cloneFailed = "Out of memory when cloning %s",
    .copiedBy = "Clone",
    .fields = {FieldsOf(kBody, kDecodeFailed)}};

bool BACnetCOVNotificationMultipleRequest::SetCOVNotificationMultipleRequest(uint32_t subscriberProcess,
                                                                             uint32_t initiatingDevice,
                                                                             uint32_t timeRemaining,
                                                                             std::optional<int64_t> timestamp,
                                                                             int32_t utcOffset) {
  const BACnetPrimitiveObjectIdentifier device(ObjectType::device, initiatingDevice);
  if (!device.IsValid()) return Log().Error("Failed to set the initiating device identifier");
  BACnetDateTime localTime;
  if (timestamp && !localTime.DateTimeFromTimeT(*timestamp, utcOffset))
    return Log().Error("Failed to set the timestamp");

  subscriberProcessIdentifier_.SetValue(subscriberProcess);
  initiatingDeviceIdentifier_.SetValue(device.GetValue());
  timeRemaining_.SetValue(timeRemaining);
  timestamp_ = localTime;
  return true;
}

BACnetConfirmedCOVNotificationMultipleRequest::BACnetConfirmedCOVNotificationMultipleRequest(
    uint32_t subscriberProcess, uint32_t initiatingDevice, uint32_t timeRemaining, std::optional<int64_t> timestamp,
    int32_t utcOffset) {
  SetCOVNotificationMultipleRequest(subscriberProcess, initiatingDevice, timeRemaining, timestamp, utcOffset);
  if (!Revalidate()) Log().Error(kSetFailed);
}

BACnetUnconfirmedCOVNotificationMultipleRequest::BACnetUnconfirmedCOVNotificationMultipleRequest(
    uint32_t subscriberProcess, uint32_t initiatingDevice, uint32_t timeRemaining, std::optional<int64_t> timestamp,
    int32_t utcOffset) {
  SetCOVNotificationMultipleRequest(subscriberProcess, initiatingDevice, timeRemaining, timestamp, utcOffset);
  if (!Revalidate()) Log().Error(kSetFailed);
}

}  // namespace QVRBACnetStack
