/*
 * Keeps the timeouts, length limits and compatibility flags of a BACnet/SC node and checks changes
 * to them. A timeout outside its range is refused with a log line and the old value stays, whereas
 * a length that is valid but larger than the node can receive is cut down and accepted. The
 * reconnect delay is not stored but worked out from the two reconnect timeouts and the number of
 * failed attempts.
 */
#include "stack/datalink/sc/connector/BACnetSCNodeSettings.h"

#include "stack/datalink/sc/messages/NodeMessages.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

// Both limits are themselves allowed values, and the name appears in the error message.
struct TimeoutRule {
  const char* name;
  unsigned least;
  unsigned greatest;
};

// The range is checked on the full 32-bit value before it is narrowed. Otherwise 65541 would
// become 5 in 16 bits and pass as a valid timeout.
bool SetTimeout(uint16_t& timeout, uint32_t seconds, const TimeoutRule& rule, const LogSite& site = {}) {
  if (seconds < rule.least || seconds > rule.greatest) {
    return site.Error("Invalid %s, must be between %u and %u seconds", rule.name, rule.least, rule.greatest);
  }
  timeout = static_cast<uint16_t>(seconds);
  return true;
}

}  // namespace

bool BACnetSCNodeSettings::SetConnectTimeout(uint32_t seconds) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetConnectTimeout">;
  return SetTimeout(connectTimeout_, seconds, {"connectTimeout", 5, 300}, Here());
}

bool BACnetSCNodeSettings::SetDisconnectTimeout(uint32_t seconds) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetDisconnectTimeout">;
  return SetTimeout(disconnectTimeout_, seconds, {"disconnectTimeout", 5, 300}, Here());
}

bool BACnetSCNodeSettings::SetHeartbeatTimeout(uint32_t seconds) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetHeartbeatTimeout">;
  return SetTimeout(heartbeatTimeout_, seconds, {"heartbeatTimeout", 3, 300}, Here());
}

bool BACnetSCNodeSettings::SetWebSocketConnectTimeout(uint32_t seconds) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetWebSocketConnectTimeout">;
  return SetTimeout(webSocketConnectTimeout_, seconds, {"wsConnectTimeout", 3, 60}, Here());
}

bool BACnetSCNodeSettings::SetWebSocketReconnectTimeout(uint32_t seconds) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetWebSocketReconnectTimeout">;
  return SetTimeout(minimumReconnectTimeout_, seconds, {"wsReconnectTimeout", 2, 300}, Here());
}

bool BACnetSCNodeSettings::SetMaximumReconnectTimeout(uint32_t seconds) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetMaximumReconnectTimeout">;
  return SetTimeout(maximumReconnectTimeout_, seconds, {"wsMaximumReconnectTimeout", 2, 600}, Here());
}

// The delay grows in equal steps from the minimum to the maximum. With 2 and 600 a step is 598 / 9
// = 66 seconds, so the first failure gives 2, the second 68, the ninth 530, and from the tenth on
// it is 600.
unsigned BACnetSCNodeSettings::GetReconnectDelay(uint8_t failedAttempts) const {
  constexpr unsigned kSteps = 9;
  const unsigned maximum = maximumReconnectTimeout_;
  // The setters do not compare the two timeouts, so the minimum may be the larger. Capping it
  // keeps the unsigned subtraction below from wrapping: with 300 and 60 each delay is 60.
  const unsigned minimum = std::min(minimumReconnectTimeout_, maximumReconnectTimeout_);
  if (failedAttempts > kSteps) return maximum;
  if (failedAttempts == 0) return minimum;
  return minimum + (failedAttempts - 1u) * ((maximum - minimum) / kSteps);
}

bool BACnetSCNodeSettings::SetMaximumBVLCLength(uint32_t length) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetMaximumBVLCLength">;
  constexpr unsigned kLeast = 1600;
  if (length < kLeast) return Here().Error("Invalid maximumBVLCLength.  Must be at least %u", kLeast);
  // Too small a length is refused above, but too large a one is lowered with a notice and the call
  // still succeeds. A caller that needs the value in force has to read it back.
  if (length > kReceivableLengths.bvlc) {
    Here().Notice("maximumBVLCLength=[%u] exceeds the BACnet/SC ingress buffer; using %u", length,
                  kReceivableLengths.bvlc);
    length = kReceivableLengths.bvlc;
  }
  maximums_.bvlc = static_cast<uint16_t>(length);
  return true;
}

bool BACnetSCNodeSettings::SetMaximumNPDULength(uint32_t length) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::SetMaximumNPDULength">;
  constexpr unsigned kLeast = BACnetSCNodeMessage::kLeastMaximums.npdu;
  constexpr unsigned kGreatest = BACnetSCNodeMessage::kGreatestMaximums.npdu;
  // Two upper limits apply in turn. Beyond the greatest permitted length the call fails and
  // changes nothing; below that but above what can be received, the length is lowered and stored.
  if (length < kLeast || length > kGreatest) {
    return Here().Error("Invalid maximumNPDULength.  Must be between %u and %u", kLeast, kGreatest);
  }
  if (length > kReceivableLengths.npdu) {
    Here().Notice("maximumNPDULength=[%u] exceeds the largest NPDU the BACnet/SC ingress buffer can receive; using %u",
                  length, kReceivableLengths.npdu);
    length = kReceivableLengths.npdu;
  }
  maximums_.npdu = static_cast<uint16_t>(length);
  return true;
}

// Copies just the fields assigned here, and the others keep this object's own values. The values
// are taken over without the setters' checks, and an inherited minimum reconnect timeout may
// exceed this object's maximum, which GetReconnectDelay allows for.
void BACnetSCNodeSettings::InheritSettings(const BACnetSCNodeSettings& other) {
  compatibilityFlags_ = other.compatibilityFlags_;
  maximums_ = other.maximums_;
  connectTimeout_ = other.connectTimeout_;
  webSocketConnectTimeout_ = other.webSocketConnectTimeout_;
  minimumReconnectTimeout_ = other.minimumReconnectTimeout_;
  heartbeatTimeout_ = other.heartbeatTimeout_;
}

}  // namespace QVRBACnetStack
