#pragma once

#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// Sets a device's clock to a local time (clause 16.7). It is only ever received.
class BACnetTimeSynchronizationRequest
    : public UnconfirmedRequest<BACnetTimeSynchronizationRequest, UnconfirmedService::timeSynchronization> {
 public:
  static const Schema kSchema;

  // It may hold wildcards.
  const BACnetDateTime& GetDateTime() const { return dateTime_; }

 private:
  BACnetDateTime dateTime_;
};

// The same in UTC (clause 16.8).
class BACnetUTCTimeSynchronizationRequest final
    : public UnconfirmedRequest<BACnetUTCTimeSynchronizationRequest, UnconfirmedService::utcTimeSynchronization,
                                BACnetTimeSynchronizationRequest> {
 public:
  static const Schema kSchema;
};

}  // namespace QVRBACnetStack
