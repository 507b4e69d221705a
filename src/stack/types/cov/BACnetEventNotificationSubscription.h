#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/addressing/BACnetRecipient.h"

namespace QVRBACnetStack {

// One entry of a Notification Forwarder's Subscribed_Recipients (clause 12.51.9).
class BACnetEventNotificationSubscription : public Constructed<BACnetEventNotificationSubscription> {
 public:
  static const Schema kSchema;

  BACnetEventNotificationSubscription() = default;
  // A recipient that memory cannot hold leaves the copy reset and invalid.
  BACnetEventNotificationSubscription(const BACnetEventNotificationSubscription& other) : Constructed() {
    *this = other;
  }
  BACnetEventNotificationSubscription& operator=(const BACnetEventNotificationSubscription& other);
  BACnetEventNotificationSubscription(BACnetEventNotificationSubscription&&) = default;
  BACnetEventNotificationSubscription& operator=(BACnetEventNotificationSubscription&&) = default;

  // 0 is refused, and changes nothing.
  bool SetTimeRemaining(uint32_t minutes);
  // The seconds that ageing has counted toward the next whole minute. They are copied, but never encoded or compared.
  void SetPendingSeconds(uint32_t seconds) { pendingSeconds_ = seconds; }
  uint32_t GetPendingSeconds() const { return pendingSeconds_; }

  const BACnetRecipient& GetRecipient() const { return recipient_; }
  uint32_t GetProcessIdentifier() const { return processIdentifier_.GetValue(); }
  bool GetIssueConfirmedNotifications() const { return issueConfirmedNotifications_.GetValue(); }
  // In minutes.
  uint32_t GetTimeRemaining() const { return timeRemaining_.GetValue(); }

  // A subscriber has one entry, and subscribing again restarts it, even on the same terms.
  bool MatchesListEntry(const BACnetObjectBase& other) const override;
  bool KeepsIdenticalListEntry() const override { return false; }
  bool MeetsValueConstraints() const override { return GetTimeRemaining() != 0; }
  void Reset() override;

 private:
  BACnetRecipient recipient_;
  BACnetPrimitiveUINT processIdentifier_;
  BACnetPrimitiveBOOL issueConfirmedNotifications_;
  BACnetPrimitiveUINT timeRemaining_;
  uint32_t pendingSeconds_ = 0;
};

}  // namespace QVRBACnetStack
