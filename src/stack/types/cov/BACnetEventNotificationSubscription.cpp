/*
 * Holds a subscriber's entry with its remaining time in minutes, and refuses a time of zero both
 * when it is set and when it is decoded. Seconds short of a minute are kept outside the schema, so
 * copying and resetting have to handle them by hand.
 */
#include "stack/types/cov/BACnetEventNotificationSubscription.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetEventNotificationSubscription ::= SEQUENCE { recipient [0] BACnetRecipient, process-identifier [1] Unsigned32,
//     issue-confirmed-notifications [2] BOOLEAN, time-remaining [3] Unsigned }
constinit const Schema BACnetEventNotificationSubscription::kSchema{
    .name = "BACnetEventNotificationSubscription",
    .datatype = Datatype::eventNotificationSubscription,
    .rendersTags = false,
    .fields = {
        Context<&BACnetEventNotificationSubscription::recipient_>(0, "Recipient").LoggedAs("recipient"),
        Context<&BACnetEventNotificationSubscription::processIdentifier_>(1, "ProcessIdentifier")
            .LoggedAs("process-identifier"),
        Context<&BACnetEventNotificationSubscription::issueConfirmedNotifications_>(2, "IssueConfirmedNotifications")
            .LoggedAs("issue-confirmed-notifications"),
        Context<&BACnetEventNotificationSubscription::timeRemaining_>(3, "TimeRemaining")
            .LoggedAs("time-remaining")
            .NotWithin(0, 0,
                       {"Invalid timeRemaining=[0] decoded - time-remaining shall never be zero (cl. 12.51.9)",
                        RejectReason::other}),
    }};

// Leaves pendingSeconds_ alone, so a caller that restarts the time must also clear the seconds.
// True means that the time was stored, not that the whole value is valid.
bool BACnetEventNotificationSubscription::SetTimeRemaining(uint32_t minutes) {
  if (minutes == 0) return Log().Error("Invalid timeRemaining=[0] - time-remaining shall never be zero (cl. 12.51.9)");
  timeRemaining_.SetValue(minutes);
  Revalidate();
  return true;
}

// An object of another type gives a null cast and no match. The terms are ignored: entries with 10
// and 60 minutes match if recipient and process identifier agree.
bool BACnetEventNotificationSubscription::MatchesListEntry(const BACnetObjectBase& other) const {
  const auto* entry = dynamic_cast<const BACnetEventNotificationSubscription*>(&other);
  return entry && recipient_.IsEqual(entry->recipient_) && processIdentifier_.IsEqual(entry->processIdentifier_);
}

BACnetEventNotificationSubscription& BACnetEventNotificationSubscription::operator=(
    const BACnetEventNotificationSubscription& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    recipient_ = other.recipient_;
    processIdentifier_ = other.processIdentifier_;
    issueConfirmedNotifications_ = other.issueConfirmedNotifications_;
    timeRemaining_ = other.timeRemaining_;
    // Without this line a copy would lose the part of a minute already counted.
    pendingSeconds_ = other.pendingSeconds_;
  });
}

void BACnetEventNotificationSubscription::Reset() {
  BACnetConstructed::Reset();
  // The base class does not know this member. If it were left at 45, say, a reused entry would
  // lose its first minute after 15 seconds.
  pendingSeconds_ = 0;
}

}  // namespace QVRBACnetStack
