#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/types/properties/BACnetPropertyReference.h"

namespace QVRBACnetStack {

// What SubscribeCOV and SubscribeCOVProperty share. Any combination of the optional fields decodes: which of them
// subscribe, which cancel and which are refused is for the service to say.
class BACnetCOVSubscriptionRequest : public BACnetConfirmedServiceRequest {
 public:
  uint32_t GetSubscriberProcessIdentifier() const { return subscriberProcessIdentifier_.GetValue(); }
  BACnetObjectIdentifier GetMonitoredObjectIdentifier() const { return monitoredObjectIdentifier_.GetValue(); }
  bool HasIssueConfirmedNotifications() const { return issueConfirmedNotifications_.IsValid(); }
  bool GetIssueConfirmedNotifications() const { return issueConfirmedNotifications_.GetValue(); }
  bool HasLifetime() const { return lifetime_.IsValid(); }
  // In seconds.
  uint32_t GetLifetime() const { return lifetime_.GetValue(); }

 protected:
  struct Rows;

 private:
  BACnetPrimitiveUINT subscriberProcessIdentifier_;
  BACnetPrimitiveObjectIdentifier monitoredObjectIdentifier_;
  BACnetPrimitiveBOOL issueConfirmedNotifications_;
  BACnetPrimitiveUINT lifetime_;
};

// Asks for reports of an object's changes of value, or for an end to them (clause 13.14).
class BACnetSubscribeCOVRequest final
    : public ConfirmedRequest<BACnetSubscribeCOVRequest, ConfirmedService::subscribeCov, BACnetCOVSubscriptionRequest> {
 public:
  static const Schema kSchema;
};

// The same for one property (clause 13.15).
class BACnetSubscribeCOVPropertyRequest final
    : public ConfirmedRequest<BACnetSubscribeCOVPropertyRequest, ConfirmedService::subscribeCovProperty,
                              BACnetCOVSubscriptionRequest> {
 public:
  static const Schema kSchema;

  const BACnetPropertyReference& GetMonitoredPropertyReference() const { return monitoredProperty_; }
  bool HasCovIncrement() const { return covIncrement_.IsValid(); }
  float GetCovIncrement() const { return covIncrement_.GetValue(); }

 private:
  BACnetPropertyReference monitoredProperty_;
  BACnetPrimitiveREAL covIncrement_;
};

}  // namespace QVRBACnetStack
