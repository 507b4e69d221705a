#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/types/cov/BACnetCovSubscriptionSpecification.h"

namespace QVRBACnetStack {

// Asks for reports of changes to several properties of several objects, or for an end to them (clause 13.16).
class BACnetSubscribeCOVPropertyMultipleRequest final
    : public ConfirmedRequest<BACnetSubscribeCOVPropertyMultipleRequest,
                              ConfirmedService::subscribeCovPropertyMultiple> {
 public:
  static const Schema kSchema;

  uint32_t GetSubscriberProcessIdentifier() const { return subscriberProcessIdentifier_.GetValue(); }
  // A cancellation may leave the flag out; it then reads false.
  bool HasIssueConfirmedNotifications() const { return issueConfirmedNotifications_.IsValid(); }
  bool GetIssueConfirmedNotifications() const { return issueConfirmedNotifications_.GetValue(); }
  // Both in seconds.
  bool HasLifetime() const { return lifetime_.IsValid(); }
  uint32_t GetLifetime() const { return lifetime_.GetValue(); }
  bool HasMaxNotificationDelay() const { return maxNotificationDelay_.IsValid(); }
  uint32_t GetMaxNotificationDelay() const { return maxNotificationDelay_.GetValue(); }

  const BACnetSequenceOf<BACnetCovSubscriptionSpecification>& GetCovSubscriptionSpecifications() const {
    return specifications_;
  }
  size_t GetCovSubscriptionSpecificationCount() const { return specifications_.GetSize(); }
  // Null beyond the end.
  const BACnetCovSubscriptionSpecification* GetCovSubscriptionSpecification(size_t index) const {
    return specifications_.GetObjectAt(index);
  }

 private:
  BACnetPrimitiveUINT subscriberProcessIdentifier_;
  BACnetPrimitiveBOOL issueConfirmedNotifications_;
  BACnetPrimitiveUINT lifetime_;
  BACnetPrimitiveUINT maxNotificationDelay_;
  BACnetSequenceOf<BACnetCovSubscriptionSpecification> specifications_;
};

}  // namespace QVRBACnetStack
