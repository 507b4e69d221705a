#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/reporting/cov/BACnetStackCOVSubscription.h"

namespace QVRBACnetStack {

class BACnetCOVNotificationRequest;

// Reads a subscription's property as a peer would. Nothing when the read fails.
std::optional<BACnetAbstractSyntaxType> ReadMonitoredValue(const ObjectContext& object, PropertyId property,
                                                           std::optional<uint32_t> arrayIndex,
                                                           BACnetStackErrorContainer& error);
// The same for a read of the stack's own; nothing, and no log line, when the object lacks the property.
std::optional<BACnetAbstractSyntaxType> ReadMonitoredValue(const ObjectContext& object, PropertyId property,
                                                           std::optional<uint32_t> arrayIndex = {});

// Flags that the bit string lacks are FALSE.
StatusFlagBits ToStatusFlagBits(const std::vector<bool>& bits);

// What the SubscribeCOV services, the check for changes and the notifications share. `object` is always the object that
// the subscription watches.
namespace BACnetSubscribeCOVProcessorHelper {

// The lifetime, in seconds or 0 for none, sets the expiry time. Null, with the requester's error, for a refusal.
BACnetStackCOVSubscription* CreateOrUpdateCOVSubscription(const ObjectContext& object, CovTerms terms,
                                                          uint32_t lifetime, BACnetStackErrorContainer& error);
void CancelCOVSubscription(BACnetDBDevice& device, const CovTerms& terms);

// Nothing unless all four can be read.
std::optional<LoadControlCriteria> GetLoadControlCriteria(const ObjectContext& object);

// A subscription to Value_Source reports all that one to the object does, and who commanded it (Table 13-1a-2).
bool IsValueSourceSubscription(const CovTerms& terms);
void CaptureValueSourceCOVBaseline(const ObjectContext& object, BACnetStackCOVSubscription& subscription);
bool HasValueSourceBaselineChanged(const ObjectContext& object, const BACnetStackCOVSubscription& subscription);

// Fills in the list of values. False when it is incomplete, and the notification must not be sent.
bool PrepareCOVNotificationPropertyValues(const ObjectContext& object, const BACnetStackCOVSubscription& subscription,
                                          BACnetCOVNotificationRequest& notification);

}  // namespace BACnetSubscribeCOVProcessorHelper

}  // namespace QVRBACnetStack
