#pragma once

#include <cstdint>

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetEventNotificationRequest;
class BACnetNetworkParameters;

struct EventNotificationOffer {
  bool received = false;  // it does not come straight from this device's own reporting
  const BACnetEventNotificationRequest& notification;
  const BACnetNetworkParameters* source = nullptr;  // of one that came over the network
  int64_t now = 0;
  int32_t utcOffset = 0;
  // The method that makes the offer, under whose name the lines of taking it report.
  LogSite site;
};

// An object state that also derives from this sees every event notification that its device sends or receives.
class EventNotificationHook {
 public:
  virtual void Offer(const EventNotificationOffer& offer) = 0;

 protected:
  ~EventNotificationHook() = default;
};

}  // namespace QVRBACnetStack
