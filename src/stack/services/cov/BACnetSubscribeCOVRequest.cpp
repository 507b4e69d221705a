#include "stack/services/cov/BACnetSubscribeCOVRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

struct BACnetCOVSubscriptionRequest::Rows {
  using Request = BACnetCOVSubscriptionRequest;

  static constexpr Field kProcess = Context<&Request::subscriberProcessIdentifier_>(0, "SubscriberProcessIdentifier")
                                        .LoggedAs("subscriberProcessIdentifier");
  static constexpr Field kObject = Context<&Request::monitoredObjectIdentifier_>(1, "MonitoredObjectIdentifier")
                                       .LoggedAs("monitoredObjectIdentifier");
  static constexpr Field kConfirmed =
      Context<&Request::issueConfirmedNotifications_>(2, "IssueConfirmedNotifications",
                                                      "issueConfirmedNotifications is present but malformed",
                                                      "Failed to encode issueConfirmedNotifications")
          .Optional();
  static constexpr Field kLifetime =
      Context<&Request::lifetime_>(3, "Lifetime", "lifetime is present but malformed", "Failed to encode lifetime")
          .Optional();
};

// SubscribeCOV-Request ::= SEQUENCE { subscriber-process-identifier [0] Unsigned32,
//     monitored-object-identifier [1] BACnetObjectIdentifier, issue-confirmed-notifications [2] BOOLEAN OPTIONAL,
//     lifetime [3] Unsigned OPTIONAL }
constinit const Schema BACnetSubscribeCOVRequest::kSchema{
    .name = "BACnetSubscribeCOVRequest",
    .datatype = Datatype::subscribeCovRequest,
    .typeName = "SubscribeCovRequest",
    .fields = {Rows::kProcess, Rows::kObject, Rows::kConfirmed, Rows::kLifetime}};

// SubscribeCOVProperty-Request ::= SEQUENCE { the same four,
//     monitored-property-identifier [4] BACnetPropertyReference, cov-increment [5] REAL OPTIONAL }
constinit const Schema BACnetSubscribeCOVPropertyRequest::kSchema{
    .name = "BACnetSubscribeCOVPropertyRequest",
    .datatype = Datatype::subscribeCovPropertyRequest,
    .typeName = "SubscribeCovPropertyRequest",
    .fields = {
        Rows::kProcess,
        Rows::kObject,
        Rows::kConfirmed,
        Rows::kLifetime,
        Context<&BACnetSubscribeCOVPropertyRequest::monitoredProperty_>(4, "MonitoredPropertyIdentifier",
                                                                        "Failed to decode monitoredPropertyIdentifier",
                                                                        "Failed to encode MonitoredPropertyIdentifier"),
        Context<&BACnetSubscribeCOVPropertyRequest::covIncrement_>(
            5, "CovIncrement", "covIncrement is present but malformed", "Failed to encode covIncrement")
            .Optional(),
    }};

}  // namespace QVRBACnetStack
