#pragma once

#include "stack/services/NotificationRequest.h"
#include "stack/services/cov/BACnetCovNotification.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// The changes of several objects, for one subscriber: the body of both COV-multiple notifications (clauses 13.17 and
// 13.18). A timestamp is given in seconds since 1970, with the device's UTC offset in minutes.
class BACnetCOVNotificationMultipleRequest {
 public:
  // Leaves the entries as they are; without a timestamp it removes an earlier one. A refusal changes nothing.
  bool SetCOVNotificationMultipleRequest(uint32_t subscriberProcess, uint32_t initiatingDevice, uint32_t timeRemaining,
                                         std::optional<int64_t> timestamp = {}, int32_t utcOffset = 0);
  bool SetTimestamp(int64_t timestamp, int32_t utcOffset) { return timestamp_.DateTimeFromTimeT(timestamp, utcOffset); }
  bool InsertCovNotificationAndTakeControl(std::unique_ptr<BACnetCovNotification> notification) {
    return notifications_.InsertObjectAndTakeControl(std::move(notification));
  }

  uint32_t GetSubscriberProcessIdentifier() const { return subscriberProcessIdentifier_.GetValue(); }
  uint32_t GetInitiatingDeviceIdentifier() const { return initiatingDeviceIdentifier_.GetInstance(); }
  // In seconds.
  uint32_t GetTimeRemaining() const { return timeRemaining_.GetValue(); }
  bool HasTimestamp() const { return timestamp_.IsValid(); }
  const BACnetSequenceOf<BACnetCovNotification>& GetCovNotifications() const { return notifications_; }
  size_t GetCovNotificationCount() const { return notifications_.GetSize(); }
  // Null beyond the end.
  const BACnetCovNotification* GetCovNotification(size_t index) const { return notifications_.GetObjectAt(index); }

  // Of the whole message, for a sender that fills it up to a budget.
  virtual size_t GetMinimumMemoryCount() const = 0;

 protected:
  static const Schema kBody;

  ~BACnetCOVNotificationMultipleRequest() = default;

 private:
  BACnetPrimitiveUINT subscriberProcessIdentifier_;
  BACnetPrimitiveObjectIdentifier initiatingDeviceIdentifier_;
  BACnetPrimitiveUINT timeRemaining_;
  BACnetDateTime timestamp_;
  BACnetSequenceOf<BACnetCovNotification> notifications_;
};

class BACnetConfirmedCOVNotificationMultipleRequest final
    : public NotificationRequest<ConfirmedRequest<BACnetConfirmedCOVNotificationMultipleRequest,
                                                  ConfirmedService::confirmedCovNotificationMultiple>,
                                 BACnetCOVNotificationMultipleRequest> {
 public:
  static const Schema kSchema;

  BACnetConfirmedCOVNotificationMultipleRequest() = default;
  BACnetConfirmedCOVNotificationMultipleRequest(uint32_t subscriberProcess, uint32_t initiatingDevice,
                                                uint32_t timeRemaining, std::optional<int64_t> timestamp = {},
                                                int32_t utcOffset = 0);
};

class BACnetUnconfirmedCOVNotificationMultipleRequest final
    : public NotificationRequest<UnconfirmedRequest<BACnetUnconfirmedCOVNotificationMultipleRequest,
                                                    UnconfirmedService::unconfirmedCovNotificationMultiple>,
                                 BACnetCOVNotificationMultipleRequest> {
 public:
  static const Schema kSchema;

  BACnetUnconfirmedCOVNotificationMultipleRequest() = default;
  BACnetUnconfirmedCOVNotificationMultipleRequest(uint32_t subscriberProcess, uint32_t initiatingDevice,
                                                  uint32_t timeRemaining, std::optional<int64_t> timestamp = {},
                                                  int32_t utcOffset = 0);
};

}  // namespace QVRBACnetStack
