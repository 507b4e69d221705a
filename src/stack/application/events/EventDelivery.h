#pragma once

#include <cstdint>
#include <optional>

namespace QVRBACnetStack {

class BACnetDestination;
struct BACnetStackEventNotificationParameters;

// With which a device offers its own notifications to its objects.
inline constexpr uint32_t kLocalOfferProcessIdentifier = 0;

// One event notification for one recipient.
struct EventDelivery {
  const BACnetDestination& recipient;
  const BACnetStackEventNotificationParameters& notification;
  uint8_t priority = 0;
  bool ackRequired = false;
  std::optional<uint32_t> initiatingDevice = {};  // of a forwarded one; else the sender
  std::optional<uint32_t> networkPort = {};       // else the recipient's address decides
};

enum class DeliveryOutcome : uint8_t {
  done,  // sent, or refused in the log for what the recipient's entry says
  notSent,
  tryLater,  // the recipient's address is not known yet, or the link would not take it
  outOfMemory,
};

}  // namespace QVRBACnetStack
