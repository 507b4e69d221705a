/*
 * Builds, copies and describes for coding a subscription made of a recipient, three terms and a
 * list of watched objects. The terms arrive in one call and the list grows one entry at a time, in
 * either order. After each of these steps the validity is worked out again from the recipient
 * alone.
 */
#include "stack/types/cov/BACnetCOVMultipleSubscription.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetCOVMultipleSubscription ::= SEQUENCE { recipient [0] BACnetRecipientProcess,
//     issue-confirmed-notifications [1] BOOLEAN, time-remaining [2] Unsigned, max-notification-delay [3] Unsigned,
//     list-of-cov-subscription-specifications [4] SEQUENCE OF ... }
constinit const Schema BACnetCOVMultipleSubscription::kSchema{
    .name = "BACnetCOVMultipleSubscription",
    .datatype = Datatype::covMultipleSubscription,
    .typeName = "CovMultipleSubscription",
    .cloneFailed = "Out of memory when cloning BACnetCOVMultipleSubscription",
    .fields = {
        Context<&BACnetCOVMultipleSubscription::recipient_>(0, "Recipient").LoggedAs("recipient"),
        Context<&BACnetCOVMultipleSubscription::issueConfirmedNotifications_>(1, "IssueConfirmedNotifications")
            .LoggedAs("issueConfirmedNotifications"),
        Context<&BACnetCOVMultipleSubscription::timeRemaining_>(2, "TimeRemaining").LoggedAs("timeRemaining"),
        Context<&BACnetCOVMultipleSubscription::maxNotificationDelay_>(3, "MaxNotificationDelay")
            .LoggedAs("maxNotificationDelay"),
        Context<&BACnetCOVMultipleSubscription::watched_>(4, "ListOfCovSubscriptionSpecifications",
                                                          "Failed to decode listOfCovSubscriptionSpecification",
                                                          "Failed to encode listOfCOVSubscriptionSpecifications"),
    }};

// A constructor cannot return the failure, so it logs it and leaves the value invalid. Callers
// need to check IsValid() afterwards.
BACnetCOVMultipleSubscription::BACnetCOVMultipleSubscription(const BACnetRecipientProcess& recipient,
                                                             bool issueConfirmedNotifications, uint32_t timeRemaining,
                                                             uint32_t maxNotificationDelay) {
  if (!SetCOVMultipleSubscription(recipient, issueConfirmedNotifications, timeRemaining, maxNotificationDelay)) {
    Log().Error("Failed to set the cov multiple subscription");
  }
}

// Replaces the recipient and the terms but leaves the watched list as it was. The fields are
// stored before the check, so an invalid recipient overwrites the old one and makes the whole
// value invalid, even if it was valid before.
bool BACnetCOVMultipleSubscription::SetCOVMultipleSubscription(const BACnetRecipientProcess& recipient,
                                                               bool issueConfirmedNotifications, uint32_t timeRemaining,
                                                               uint32_t maxNotificationDelay) {
  recipient_ = recipient;
  issueConfirmedNotifications_.SetValue(issueConfirmedNotifications);
  timeRemaining_.SetValue(timeRemaining);
  maxNotificationDelay_.SetValue(maxNotificationDelay);
  return UpdateValidFlag() || Log().Error("Failed to set the recipient");
}

bool BACnetCOVMultipleSubscription::InsertCovSubscriptionSpecificationAndTakeControl(
    std::unique_ptr<BACnetCovSubscriptionSpecification> watched) {
  // A failed insert returns before the valid flag is worked out, so the flag stays as it was.
  if (!watched_.InsertObjectAndTakeControl(std::move(watched))) {
    return Log().Error("Failed to insert cov subscription specification into the sequence");
  }
  // The result is dropped on purpose: true means that the entry was inserted, not that the value
  // is valid. An entry added before the recipient is set returns true while the value is still
  // invalid.
  UpdateValidFlag();
  return true;
}

// The list has no say, and the three primitives are only ever set together with the recipient.
bool BACnetCOVMultipleSubscription::UpdateValidFlag() { return recipient_.IsValid() ? MarkValid() : MarkInvalid(); }

// The copy constructor runs through here as well, so a member added to the class must also be
// added to this list, or copies would silently lack it.
BACnetCOVMultipleSubscription& BACnetCOVMultipleSubscription::operator=(const BACnetCOVMultipleSubscription& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    recipient_ = other.recipient_;
    issueConfirmedNotifications_ = other.issueConfirmedNotifications_;
    timeRemaining_ = other.timeRemaining_;
    maxNotificationDelay_ = other.maxNotificationDelay_;
    watched_ = other.watched_;
  });
}

}  // namespace QVRBACnetStack
