#pragma once

#include <optional>

#include "stack/encoding/FunctionRef.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/reporting/cov/CovComparison.h"

namespace QVRBACnetStack {

class BACnetRecipientProcess;

// The process of a peer that has subscribed, and how it wants to be told.
struct CovSubscriber {
  uint32_t processIdentifier = 0;
  BACnetNetworkParameters address;  // that of its last request
  bool confirmed = false;
};

// Whether two requests came from the same node by the same way.
bool IsSameSubscriber(const BACnetNetworkParameters& stored, const BACnetNetworkParameters& requesting);

// Times are seconds on the host's clock, and 0 is none: such a subscription never expires.

constexpr bool HasExpired(int64_t expiryTime, int64_t now) { return expiryTime != 0 && expiryTime < now; }
constexpr uint32_t GetTimeRemaining(int64_t expiryTime, int64_t now) {
  return expiryTime != 0 && expiryTime > now ? static_cast<uint32_t>(expiryTime - now) : 0;
}
constexpr bool IsWithinPeriod(int64_t start, uint32_t period, int64_t now) {
  return start != 0 && now >= start && now < start + period;
}
constexpr void ShiftTime(int64_t& time, int64_t seconds) {
  if (time != 0) time += seconds;
}

// The Device's two lists of subscriptions

BACnetAddress MakeRecipientAddress(const BACnetNetworkParameters& subscriber);
BACnetRecipientProcess MakeRecipientProcess(const CovSubscriber& subscriber);

// The increment that is listed for a subscription: its own, or else the one that applies in its place.
class ListedIncrements {
 public:
  // Gives an object's COV_Increment, if it has one. It takes no memory, so that listing cannot fail for it; what it
  // refers to must outlive the increments.
  using Reader = FunctionRef<std::optional<double>(BACnetObjectIdentifier)>;

  explicit ListedIncrements(Reader read) : read_(read) {}

  // Asks only once for a run of subscriptions to one object.
  std::optional<float> Get(const MonitoredProperty& monitored, std::optional<float> own);

 private:
  Reader read_;
  std::optional<BACnetObjectIdentifier> lastObject_;
  float lastIncrement_ = 0;
};

}  // namespace QVRBACnetStack
