#include "stack/services/cov/BACnetSubscribeCOVPropertyMultipleRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

using Request = BACnetSubscribeCOVPropertyMultipleRequest;

// Clause 21; a cancellation leaves out the flag, the lifetime and the delay.
// SubscribeCOVPropertyMultiple-Request ::= SEQUENCE { subscriber-process-identifier [0] Unsigned32,
//     issue-confirmed-notifications [1] BOOLEAN OPTIONAL, lifetime [2] Unsigned OPTIONAL,
//     max-notification-delay [3] Unsigned OPTIONAL, list-of-cov-subscription-specifications [4] SEQUENCE OF ... }
constinit const Schema Request::kSchema{
    .name = "BACnetSubscribeCOVPropertyMultipleRequest",
    .datatype = Datatype::subscribeCovPropertyMultipleRequest,
    .typeName = "SubscribeCovPropertyMultipleRequest",
    .cloneFailed = "Out of memory when cloning %s",
    .fields = {
        Context<&Request::subscriberProcessIdentifier_>(0, "SubscriberProcessIdentifier")
            .LoggedAs("subscriberProcessIdentifier"),
        Context<&Request::issueConfirmedNotifications_>(1, "IssueConfirmedNotifications",
                                                        "issueConfirmedNotifications is present but malformed",
                                                        "Failed to encode issueConfirmedNotifications")
            .Optional(),
        Context<&Request::lifetime_>(2, "Lifetime", "lifetime is present but malformed", "Failed to encode lifetime")
            .Optional(),
        Context<&Request::maxNotificationDelay_>(3, "MaxNotificationDelay",
                                                 "maxNotificationDelay is present but malformed",
                                                 "Failed to encode maxNotificationDelay")
            .Optional(),
        Context<&Request::specifications_>(4, "ListOfCovSubscriptionSpecifications")
            .LoggedAs("listOfCovSubscriptionSpecifications"),
    }};

}  // namespace QVRBACnetStack
