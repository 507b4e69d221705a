#pragma once

#include <optional>

#include "stack/network/BACnetNetworkParameters.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"
#include "stack/types/addressing/BACnetDestination.h"

namespace QVRBACnetStack {

// One notification on its way from a Notification Forwarder to one target.
struct PendingForward {
  BACnetDestination target;
  uint32_t initiatingDevice = 0;
  uint8_t priority = 0;
  bool ackRequired = false;
  BACnetStackEventNotificationParameters notification;
  // Of the message that brought it: its port, and whether it was a broadcast. Nothing for one of the device's own.
  std::optional<BACnetNetworkParameters> ingress;
  bool inDeviceHopMade = false;
  uint8_t furtherPasses = 0;  // how often its sending was put off
};

}  // namespace QVRBACnetStack
