/*
 * Holds one of three recorded things, a log status, a notification or a clock step, with an octet
 * that says which. The setters clear the other two arms before they choose their own, so that the
 * octet and the stored arm agree. No setter takes a notification: one arrives by decoding or by
 * copying another datum.
 */
#include "stack/types/logs/BACnetEventLogDatum.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// CHOICE { log-status [0] BACnetLogStatus, notification [1] ConfirmedEventNotification-Request, time-change [2] REAL }
constinit const Schema BACnetEventLogDatum::kSchema{
    .name = "BACnetEventLogDatum",
    .datatype = Datatype::eventLogDatum,
    .encodeFailed = "Failed to encode the BACnetEventLogDatum choice",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetEventLogDatum::logStatus_>(logStatus, "LogStatus", "Failed to decode log-status"),
            Context<&BACnetEventLogDatum::notification_>(notification, "Notification", "Failed to decode notification")
                .OnNoMemory(kSilent),
            Context<&BACnetEventLogDatum::timeChange_>(timeChange, "TimeChange", "Failed to decode time-change"),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .sizedByLargestArm = true,
    .unchosenIsUnequal = true,
    .choiceOctet = ChoiceOctet<&BACnetEventLogDatum::choice_>,
};

bool BACnetEventLogDatum::SetLogStatus(const BACnetPrimitiveBitSTRING& status) {
  // The notification is a heap object and is released, while the time change is a member and is
  // merely emptied.
  notification_.reset();
  timeChange_.Reset();
  logStatus_.SetBitString(status);
  choice_ = logStatus;
  // The given bit string may itself be invalid, so validity is worked out again here, whereas
  // SetTimeChange can simply mark the datum valid.
  return Revalidate();
}

// A clock set back from 10:00:00 to 09:59:30 is recorded as -30.
bool BACnetEventLogDatum::SetTimeChange(float seconds) {
  notification_.reset();
  logStatus_.Reset();
  timeChange_.SetValue(seconds);
  choice_ = timeChange;
  return MarkValid();
}

// The datum keeps ownership. The pointer must not be used after SetLogStatus or SetTimeChange,
// which release the notification.
const BACnetConfirmedEventNotificationRequest* BACnetEventLogDatum::GetNotification() const {
  return notification_.get();
}

BACnetEventLogDatum& BACnetEventLogDatum::operator=(const BACnetEventLogDatum& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    logStatus_ = other.logStatus_;
    notification_ = other.notification_;
    timeChange_ = other.timeChange_;
    // The octet has to travel with the arms, or the target would go on naming its former arm.
    choice_ = other.choice_;
  });
}

}  // namespace QVRBACnetStack
