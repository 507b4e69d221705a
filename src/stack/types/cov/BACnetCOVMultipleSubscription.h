/*
 * Declares a subscription that is filled in two ways: the recipient and its terms together,
 * through the constructor or the setter, and the watched objects one by one, through the insert
 * method. The getters hand out references into the value, so these last no longer than the value
 * itself.
 */
#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/types/cov/BACnetCovSubscriptionSpecification.h"
#include "stack/types/cov/BACnetRecipientProcess.h"

namespace QVRBACnetStack {

// One entry of Active_COV_Multiple_Subscriptions: a subscriber, its terms, and the objects that it watches.
class BACnetCOVMultipleSubscription : public Constructed<BACnetCOVMultipleSubscription> {
 public:
  static const Schema kSchema;

  // A recipient or references that memory cannot hold leave the copy reset and invalid.
  BACnetCOVMultipleSubscription(const BACnetCOVMultipleSubscription& other) : Constructed() { *this = other; }
  BACnetCOVMultipleSubscription& operator=(const BACnetCOVMultipleSubscription& other);
  BACnetCOVMultipleSubscription(BACnetCOVMultipleSubscription&&) = default;
  BACnetCOVMultipleSubscription& operator=(BACnetCOVMultipleSubscription&&) = default;

  BACnetCOVMultipleSubscription() = default;
  // Starts with an empty list; entries are added afterwards.
  BACnetCOVMultipleSubscription(const BACnetRecipientProcess& recipient, bool issueConfirmedNotifications,
                                uint32_t timeRemaining, uint32_t maxNotificationDelay);

  // False when the recipient is invalid, and the value is then invalid too.
  bool SetCOVMultipleSubscription(const BACnetRecipientProcess& recipient, bool issueConfirmedNotifications,
                                  uint32_t timeRemaining, uint32_t maxNotificationDelay);
  // The pointer is taken by value, so the caller has given up the entry even when the insert
  // fails.
  bool InsertCovSubscriptionSpecificationAndTakeControl(std::unique_ptr<BACnetCovSubscriptionSpecification> watched);

  const BACnetRecipientProcess& GetRecipient() const { return recipient_; }
  bool GetIssueConfirmedNotifications() const { return issueConfirmedNotifications_.GetValue(); }
  uint32_t GetTimeRemaining() const { return timeRemaining_.GetValue(); }
  uint32_t GetMaxNotificationDelay() const { return maxNotificationDelay_.GetValue(); }
  const BACnetSequenceOf<BACnetCovSubscriptionSpecification>& GetCovSubscriptionSpecifications() const {
    return watched_;
  }

 private:
  // To be called after each change to recipient_, since the flag is stored and does not follow the
  // member by itself.
  bool UpdateValidFlag();

  BACnetRecipientProcess recipient_;
  BACnetPrimitiveBOOL issueConfirmedNotifications_;
  BACnetPrimitiveUINT timeRemaining_;
  BACnetPrimitiveUINT maxNotificationDelay_;
  // Owns the entries that were inserted.
  BACnetSequenceOf<BACnetCovSubscriptionSpecification> watched_;
};

}  // namespace QVRBACnetStack
