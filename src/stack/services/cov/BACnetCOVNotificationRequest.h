#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/NotificationRequest.h"
#include "stack/types/properties/BACnetPropertyValue.h"

namespace QVRBACnetStack {

// The values of a monitored object, for a subscriber: the body of both COV notifications (clauses 13.6 and 13.7).
// Decoded values are held as their own tags describe them.
class BACnetCOVNotificationRequest {
 public:
  // Leaves the values as they are. A refusal changes nothing.
  bool SetCOVNotificationRequest(uint32_t subscriberProcess, uint32_t initiatingDevice, ObjectType type,
                                 uint32_t instance, uint32_t timeRemaining);
  bool InsertPropertyValueAndTakeControl(std::unique_ptr<BACnetPropertyValue> value) {
    return values_.InsertObjectAndTakeControl(std::move(value));
  }

  uint32_t GetSubscriberProcessIdentifier() const { return subscriberProcessIdentifier_.GetValue(); }
  uint32_t GetInitiatingDeviceIdentifier() const { return initiatingDeviceIdentifier_.GetInstance(); }
  BACnetObjectIdentifier GetMonitoredObjectIdentifier() const { return monitoredObjectIdentifier_.GetValue(); }
  // In seconds; 0 for a subscription without an end.
  uint32_t GetTimeRemaining() const { return timeRemaining_.GetValue(); }
  size_t GetPropertyValueCount() const { return values_.GetSize(); }

 protected:
  static const Schema kBody;

 private:
  BACnetPrimitiveUINT subscriberProcessIdentifier_;
  BACnetPrimitiveObjectIdentifier initiatingDeviceIdentifier_;
  BACnetPrimitiveObjectIdentifier monitoredObjectIdentifier_;
  BACnetPrimitiveUINT timeRemaining_;
  BACnetSequenceOf<BACnetPropertyValue> values_;
};

class BACnetConfirmedCOVNotificationRequest final
    : public NotificationRequest<
          ConfirmedRequest<BACnetConfirmedCOVNotificationRequest, ConfirmedService::confirmedCovNotification>,
          BACnetCOVNotificationRequest> {
 public:
  static const Schema kSchema;

  BACnetConfirmedCOVNotificationRequest() = default;
  BACnetConfirmedCOVNotificationRequest(uint32_t subscriberProcess, uint32_t initiatingDevice, ObjectType type,
                                        uint32_t instance, uint32_t timeRemaining);
};

class BACnetUnconfirmedCOVNotificationRequest final
    : public NotificationRequest<
          UnconfirmedRequest<BACnetUnconfirmedCOVNotificationRequest, UnconfirmedService::unconfirmedCovNotification>,
          BACnetCOVNotificationRequest> {
 public:
  static const Schema kSchema;

  BACnetUnconfirmedCOVNotificationRequest() = default;
  BACnetUnconfirmedCOVNotificationRequest(uint32_t subscriberProcess, uint32_t initiatingDevice, ObjectType type,
                                          uint32_t instance, uint32_t timeRemaining);
};

}  // namespace QVRBACnetStack
