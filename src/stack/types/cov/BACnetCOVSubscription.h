/*
 * Declares a subscription of one recipient to one property. The recipient, property and terms are
 * set together, by the constructor or the setter, and read back through getters. The increment may
 * be absent, which is kept apart from an increment of 0.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/types/cov/BACnetRecipientProcess.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"

namespace QVRBACnetStack {

// One entry of a Device's Active_COV_Subscriptions.
class BACnetCOVSubscription : public Constructed<BACnetCOVSubscription> {
 public:
  static const Schema kSchema;

  BACnetCOVSubscription() = default;
  // Goes through SetCovSubscription, so the same checks apply; a refusal shows only in the log and
  // in IsValid().
  BACnetCOVSubscription(const BACnetRecipientProcess& recipient, const BACnetObjectPropertyReference& monitoredProperty,
                        bool issueConfirmedNotifications, uint32_t secondsRemaining,
                        std::optional<float> covIncrement = {});

  // An invalid recipient or reference is refused, and makes the value invalid.
  bool SetCovSubscription(const BACnetRecipientProcess& recipient,
                          const BACnetObjectPropertyReference& monitoredProperty, bool issueConfirmedNotifications,
                          uint32_t secondsRemaining, std::optional<float> covIncrement = {});

  const BACnetRecipientProcess& GetRecipient() const { return recipient_; }
  const BACnetObjectPropertyReference& GetMonitoredPropertyReference() const { return monitoredProperty_; }
  bool GetIssueConfirmedNotifications() const { return issueConfirmedNotifications_.GetValue(); }
  // In seconds, as it was given to the setter. It is a stored number that does not count down by
  // itself.
  uint32_t GetTimeRemaining() const { return timeRemaining_.GetValue(); }
  // Empty when the subscription carries no increment of its own.
  std::optional<float> GetCovIncrement() const { return ValueIfPresent(covIncrement_); }

 private:
  BACnetRecipientProcess recipient_;
  BACnetObjectPropertyReference monitoredProperty_;
  BACnetPrimitiveBOOL issueConfirmedNotifications_;
  BACnetPrimitiveUINT timeRemaining_;
  BACnetPrimitiveREAL covIncrement_;
};

}  // namespace QVRBACnetStack
