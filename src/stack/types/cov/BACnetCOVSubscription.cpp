/*
 * Sets up and describes for coding a subscription to one property, with an optional increment. The
 * setter checks the recipient, then the property reference, and stores as it goes, so how much of
 * the old content survives a refusal depends on where it stopped. The value is marked valid only
 * after every field is stored.
 */
#include "stack/types/cov/BACnetCOVSubscription.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetCOVSubscription ::= SEQUENCE {
//   recipient [0] BACnetRecipientProcess, monitored-property-reference [1] BACnetObjectPropertyReference,
//   issue-confirmed-notifications [2] BOOLEAN, time-remaining [3] Unsigned, cov-increment [4] REAL OPTIONAL }
constinit const Schema BACnetCOVSubscription::kSchema{
    .name = "BACnetCOVSubscription",
    .datatype = Datatype::covSubscription,
    .typeName = "CovSubscription",
    .invalid = "BACnetCOVSubscription::Encode - Invalid BACnetCOVSubscription object",
    .fields = {
        Context<&BACnetCOVSubscription::recipient_>(0, "RecipientProcess").LoggedAs("recipient"),
        Context<&BACnetCOVSubscription::monitoredProperty_>(1, "MonitoredPropertyReference")
            .LoggedAs("monitoredPropertyReference"),
        Context<&BACnetCOVSubscription::issueConfirmedNotifications_>(2, "IssueConfirmedNotifications")
            .LoggedAs("issueConfirmedNotifications"),
        Context<&BACnetCOVSubscription::timeRemaining_>(3, "TimeRemaining").LoggedAs("timeRemaining"),
        Context<&BACnetCOVSubscription::covIncrement_>(4, "COVIncrement", "malformed optional covIncrement",
                                                       "Failed to encode covIncrement")
            .Optional(),
    }};

// A failure is only logged here, so the caller learns of it from IsValid().
BACnetCOVSubscription::BACnetCOVSubscription(const BACnetRecipientProcess& recipient,
                                             const BACnetObjectPropertyReference& monitoredProperty,
                                             bool issueConfirmedNotifications, uint32_t secondsRemaining,
                                             std::optional<float> covIncrement) {
  if (!SetCovSubscription(recipient, monitoredProperty, issueConfirmedNotifications, secondsRemaining, covIncrement)) {
    Log().Error("Failed to set the Cov Subscription");
  }
}

bool BACnetCOVSubscription::SetCovSubscription(const BACnetRecipientProcess& recipient,
                                               const BACnetObjectPropertyReference& monitoredProperty,
                                               bool issueConfirmedNotifications, uint32_t secondsRemaining,
                                               std::optional<float> covIncrement) {
  // Shared ending of both refusals: it logs the reason, adds a second line when an increment was
  // given, and makes the value invalid. The fields stored so far are not cleared.
  const auto refuse = [&](const char* line) {
    Log().Error("%s", line);
    if (covIncrement) Log().Error("Failed to set the cov subscription");
    return MarkInvalid();
  };
  if (!recipient.IsValid()) return refuse("Failed to set the recipient");
  // Taken before the reference is looked at, and kept when that is refused; one that memory cannot hold changes
  // nothing.
  BACnetRecipientProcess copy(recipient);
  // Returns without going through refuse, so a value that was valid stays valid with its old
  // recipient.
  if (!copy.IsValid()) return Log().Error("Out of memory");
  recipient_ = std::move(copy);
  // A refusal here leaves the new recipient beside the old property and terms. The value is
  // invalid by then, so that mixture must not be used.
  if (!monitoredProperty.IsValid()) return refuse("Failed to set the monitored property reference");
  monitoredProperty_ = monitoredProperty;
  issueConfirmedNotifications_.SetValue(issueConfirmedNotifications);
  timeRemaining_.SetValue(secondsRemaining);
  // Passing no increment also removes one left by an earlier call: after a call with 0.5 and then
  // one without, GetCovIncrement() is empty.
  SetOrReset(covIncrement_, covIncrement);
  return MarkValid();
}

}  // namespace QVRBACnetStack
